#pragma once
// A write the operator asked for, fixed at the moment it was asked: which PLC
// (by its link number and identity), which device (as parsed then), and what
// it does to the word. The link builds its frames from this alone; it never
// looks at the row, its device text or its value again. Plain C++; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "comm/maker.h"

namespace morvek::out {

// Who a link talks to. A request is sent only while its link still is this PLC.
struct LinkId {
    std::string host;
    std::uint16_t port = 0;
    bool tcp = true;
    comm::Maker maker = comm::Maker::None;
    bool operator==(const LinkId&) const = default;
};

// "192.168.0.10:5000/TCP/Mitsubishi": how a history line and a message name a PLC.
std::string linkText(const LinkId& link);
// The inverse of linkText; none for anything else.
std::optional<LinkId> parseLinkText(const std::string& text);

// A device as the frames address it: MC device code and head number (a bit
// device's word of 16 points starts at `number`), or FINS word area and word address.
struct DeviceRef {
    enum class Family : std::uint8_t { Mc, Fins };
    Family family = Family::Mc;
    std::uint8_t code = 0;
    std::uint32_t number = 0;
    bool operator==(const DeviceRef&) const = default;
};

enum class Origin : std::uint8_t { Bit, Word, Undo };

struct WriteRequest {
    std::uint64_t id = 0;
    int plc = 1;             // the link that sends it: 1 or 2
    LinkId link;             // that link's PLC when the output was asked for
    int row = 0;             // the row it was asked on (0: none shows the device)
    std::string deviceText;  // as the row showed it: for the history, journal and messages
    DeviceRef device;
    // 1..16: set (`on`) or clear that bit of the word read just before the
    // write, leaving the other fifteen as the PLC holds them. 0: write `word`.
    int bit = 0;
    bool on = false;
    std::uint16_t word = 0;
    // A value of two words (32-bit and float rows): `word` and `word2`, the device's next word,
    // read before and written together in one exchange. Never with a bit.
    bool twoWords = false;
    std::uint16_t word2 = 0;
    std::optional<std::uint16_t> shownBefore;  // the word the row showed when it was asked for
    std::optional<std::uint16_t> shownBefore2;  // two words: the next word the row showed then
    Origin origin = Origin::Word;
    std::uint64_t undoOf = 0;  // Origin::Undo: the history entry it takes back
};

struct WriteResult {
    enum class Outcome : std::uint8_t {
        Ok,         // the PLC took it
        EndCode,    // the PLC answered with an end code: nothing written
        NoReply,    // sent, no usable reply: whether it landed is unknown
        NotSent,    // the word before could not be read, or no frame carries it: nothing sent
        Cancelled,  // taken back before the link sent it (row changed, STOP, PLC changed)
    };
    std::uint64_t id = 0;
    Outcome outcome = Outcome::NotSent;
    std::optional<std::uint16_t> before;  // the word read just before the write
    std::uint16_t after = 0;              // the word as written (as it would have been, when not sent)
    std::optional<std::uint16_t> before2;  // a two-word write: the next word read just before
    std::uint16_t after2 = 0;              // and as written
    std::uint16_t endCode = 0;
    std::int64_t sentAtMs = 0;            // ms since the Unix epoch when sent; 0: never sent
};

// The word a request leaves in the PLC, given the word it held before.
std::uint16_t wordAfter(const WriteRequest& request, std::uint16_t before);

}  // namespace morvek::out
