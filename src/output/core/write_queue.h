#pragma once
// The requests on their way to the links: first in, first out for each link.
// The window pushes and cancels; each link takes its own. Any thread.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "output/core/write_request.h"

namespace morvek::out {

class WriteQueue {
public:
    void push(WriteRequest request);
    // Takes the request back if its link has not taken it yet; false when the
    // link has it (its result will come) or it is unknown.
    bool cancel(std::uint64_t id);
    // The oldest request for link `plc`.
    std::optional<WriteRequest> take(int plc);
    bool hasFor(int plc) const;
    bool empty() const;
    // The requests no link has taken yet, oldest first.
    std::vector<WriteRequest> waiting() const;

private:
    mutable std::mutex mutex_;
    std::deque<WriteRequest> requests_;
};

}  // namespace morvek::out
