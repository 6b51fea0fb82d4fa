#pragma once
// The write request the window composes, read by the poll thread: a copy of
// its fields taken under the record's lock, and the one pure function that
// turns it into the frames of the row's link. Any thread.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/maker.h"
#include "comm/mc_frame.h"

namespace morvek::poll {

// The request fields as ENT left them.
struct WriteFields {
    int row = 0;
    QString deviceCode;    // MC: two hex digits
    QString deviceNumber;  // MC: the number part as typed
    QString hex1, hex2, hex3;  // MC data text for X, for Y, for D/B/W (low byte first)
    QString finsDevice;    // FINS: the word as decimal text
    QString finsDataHex;   // FINS data text (high byte first)
    int bitNumber = 0;     // 1..16 for a bit output, 0 for a word output
    bool bitOn = false;
};

// What the row's link talks: its maker and transport, the FINS route, the
// row's device text.
struct RowTarget {
    int row = 0;
    comm::Maker maker = comm::Maker::None;
    bool tcp = false;
    std::optional<comm::FinsRoute> route;  // FINS only; none when no node is known
    QString device;
};

// Where a bit output goes: the word read and rewritten with only that bit changed.
struct McBitTarget {
    comm::McDevice device;
};
struct FinsBitTarget {
    comm::FinsTransport transport;
    comm::FinsRoute route;
    std::string word;
};
using BitTarget = std::variant<std::monostate, McBitTarget, FinsBitTarget>;

struct DecodedWrite {
    comm::Bytes request;                // the write as composed (a word output sends it as is)
    BitTarget bit;                      // set for a bit output
    std::optional<comm::Bytes> rowRead; // the row's own read, should the bit's word not be readable
};

// The read of the row's device; no value when no frame can carry it.
std::optional<comm::Bytes> buildRowRead(const RowTarget& target);
// The write of the request on the row's link; no value when the request
// names nothing a frame can carry.
std::optional<DecodedWrite> decodeWriteRequest(const WriteFields& fields, const RowTarget& target);
// The word with only the bit output's bit set or cleared.
std::uint16_t applyBit(std::uint16_t word, int bitNumber, bool on);
// The write of `word` to the bit output's target.
std::optional<comm::Bytes> buildBitWrite(const BitTarget& target, int row, std::uint16_t word);
// The read of the bit output's target word.
std::optional<comm::Bytes> buildBitRead(const BitTarget& target, int row);

}  // namespace morvek::poll
