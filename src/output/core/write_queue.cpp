// The requests on their way to the links.

#include "output/core/write_queue.h"

#include <algorithm>

namespace morvek::out {

// Appends under the lock, so the request becomes the newest for its link and `take` hands it out
// after every earlier request for the same link.
void WriteQueue::push(WriteRequest request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

// Removes the first queued request with this id; false means a link already took it through `take`
// (or it never was queued), so the caller must wait for its result rather than treat it as gone.
bool WriteQueue::cancel(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [id](const WriteRequest& r) { return r.id == id; });
    if (it == requests_.end()) return false;
    requests_.erase(it);
    return true;
}

// Returns the oldest request whose `plc` matches and leaves the other links' requests where they
// stand; none when this link has nothing queued.
std::optional<WriteRequest> WriteQueue::take(int plc) {
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [plc](const WriteRequest& r) { return r.plc == plc; });
    if (it == requests_.end()) return std::nullopt;
    WriteRequest request = std::move(*it);
    requests_.erase(it);
    return request;
}

bool WriteQueue::hasFor(int plc) const {
    const std::lock_guard lock(mutex_);
    return std::any_of(requests_.begin(), requests_.end(), [plc](const WriteRequest& r) { return r.plc == plc; });
}

bool WriteQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return requests_.empty();
}

// Copies the queue under the lock, so later pushes, cancels and takes do not change the returned
// snapshot.
std::vector<WriteRequest> WriteQueue::waiting() const {
    std::lock_guard guard(mutex_);
    return {requests_.begin(), requests_.end()};
}

}  // namespace morvek::out
