#pragma once
// The frames of a row's read and of a write request on the link that serves
// them. A write is built from its request alone: the device and the word were
// fixed when the operator asked for the output, whatever the row shows now.
// Pure; any thread.

#include <QString>
#include <cstdint>
#include <optional>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/maker.h"
#include "comm/mc_frame.h"
#include "output/core/write_request.h"

namespace morvek::poll {

// What the row's link talks: its maker and transport, the FINS route, the
// row's device text.
struct RowTarget {
    int row = 0;
    comm::Maker maker = comm::Maker::None;
    bool tcp = false;
    std::optional<comm::FinsRoute> route;  // FINS only; none when no node is known
    QString device;
};

// The read of the row's device; no value when no frame can carry it.
std::optional<comm::Bytes> buildRowRead(const RowTarget& target);

// The read of the request's word (and, for two words, the next one in the
// same request) on a link speaking `target` (its maker, transport and route;
// the row and device of `target` are not used). No value when the request's
// device is not one that maker's frames carry, or no word follows it.
std::optional<comm::Bytes> buildRequestRead(const out::WriteRequest& request, const RowTarget& target);
// The write of `word` to the request's word, likewise; a two-word request
// writes `word` and its `word2` in one request.
std::optional<comm::Bytes> buildRequestWrite(const out::WriteRequest& request, const RowTarget& target,
                                             std::uint16_t word);

}  // namespace morvek::poll
