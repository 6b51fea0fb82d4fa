#pragma once
// Whether and what the panel writes, decided in one place: a pure function
// from (state, event) to (state, effects). The window turns its Qt events
// into these events and carries out the effects (queue a request, repaint,
// rewrite the history, append to the journal, show a message); the links
// report what became of each request. Plain C++, no Qt; any thread, one
// caller at a time.
//
// The rules it keeps by construction:
// - only ENT, or Enter, on a fresh pick or on a value field whose text was
//   changed, or CR on a history entry, makes a request; focus, taps, arrows,
//   page keys and the other keys make none;
// - a request's device, PLC and word are fixed when it is made; a later change
//   of its row (device, routing, page) or of its PLC cancels it if its link
//   has not taken it yet;
// - a history entry is added with its request, kept only when the result says
//   the PLC took it, and then holds the word the PLC had just before;
// - every request ends in exactly one journal line;
// - CR takes back exactly the newest entry, on the PLC it was written to.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "output/core/write_request.h"

namespace morvek::out {

// What the window shows of a row at the moment of an event.
struct RowView {
    int plc = 1;                      // the PLC its writes go to, as history lines name it: 1 or 2
    int linkNo = 0;                   // the link that serves that PLC now (1 or 2); 0: the link numbered as `plc`
    std::optional<LinkId> link;       // that PLC, none when not connected
    std::string deviceText;           // empty: the row has no device
    std::optional<DeviceRef> device;  // none: no frame can write it
    // The word shown, when it is the device's own (read, not an old device's
    // or a text that is no word).
    std::optional<std::uint16_t> shown;
    std::optional<std::uint16_t> shown2;  // a two-word row: the device's next word as shown
    // Why an output on this row cannot be made now (PLC not connected, value
    // not read yet, read-only area), in the operator's words; empty: it can.
    std::string refusal;
};

// The window as the machine sees it. Implemented by the window (and by the
// tests' fake panel).
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual RowView row(int row) const = 0;  // row 1..16
    // The PLC link `plc` talks to now; none when it is not connected.
    virtual std::optional<LinkId> link(int plc) const = 0;
    // A device text of a history line, as PLC `plc`'s frames address it.
    virtual std::optional<DeviceRef> device(int plc, const std::string& text) const = 0;
    // The link (1 or 2) that serves the PLC history lines call `plc` now: the
    // two may be swapped on the screen.
    virtual int linkOf(int plc) const { return plc; }
};

// A bit the operator picked and has not output yet.
struct Pick {
    int row = 0;
    int bit = 0;            // 1..16
    bool switchOn = false;  // the output sets the bit (it showed off) or clears it
    bool operator==(const Pick&) const = default;
};

// A value field the operator entered, with its text then.
struct ValueEdit {
    int row = 0;
    std::string textOnEnter;
};

// One output in the history, newest first.
struct Entry {
    std::uint64_t id = 0;  // the request that made it; a fresh number for a line loaded from the history file
    int plc = 1;
    std::optional<LinkId> link;  // none: a line of an older file, which names no PLC
    std::string deviceText;
    int bit = 0;             // 1..16: a bit output; 0: a word output
    bool on = false;         // a bit output: the state it switched the bit to
    std::uint16_t before = 0;  // word output: the word before
    // A two-word output (32-bit or float): the device's next word before.
    std::optional<std::uint16_t> before2;
    bool confirmed = false;    // the PLC took it
    std::uint64_t undoing = 0; // the undo request on its way, 0 when none
    std::string unknownLine;   // a line of the file that names no output (kept, CR stops at it)
    bool blank = false;        // a blank line of the file (`unknownLine` as it was): kept, CR passes over it
};

// Whether the entry is an output (not a line of a file that names none).
inline bool namesOutput(const Entry& entry) { return !entry.blank && entry.unknownLine.empty(); }

// The history line of an entry:
//   "P1;D100:0"                  bit 0 switched on (what older files hold)
//   "P1;D100:!0"                 bit 0 switched off
//   "P1;D100-123"                a word output; 123 the word before
//   "P1;D100=57920,1"            a two-word output; the device's word and the next before
// followed by " @host:port/TCP/Maker" when the PLC is known.
std::string historyLine(const Entry& entry);
// The line as the history shows it: without the PLC's address.
std::string shownHistoryLine(const Entry& entry);
// Whether the history shows the entry: one whose undo is on its way has left it
// (and comes back if the undo does not land).
inline bool inShownHistory(const Entry& entry) { return entry.undoing == 0; }
// A line of the file as an entry: its own form, an older file's, an unknown
// line or a blank one.
Entry parseHistoryLine(const std::string& line);

struct OutputState {
    std::optional<Pick> pick;
    std::optional<ValueEdit> edit;
    std::vector<Entry> entries;            // newest first
    std::vector<WriteRequest> inFlight;    // made, no result yet, oldest first
    std::uint64_t nextId = 1;
};

// ---- Events ----------------------------------------------------------------

// Operator.
struct PickBit { int row = 0; int bit = 0; bool isOn = false; };  // a tap (or the arrow keys) on a bit: a second on the same bit lets it go
struct Unpick {};
enum class Field : std::uint8_t { Value, Device, Connection, Other };
struct FieldEntered { Field field = Field::Other; int row = 0; std::string text; };
struct EnterKey { Field field = Field::Other; int row = 0; std::string text; };  // Enter in a field (text: its text now)
struct EntKey { std::optional<std::string> editText; };  // ENT; the text of the edit's value field now, if any
// An output the window fixed from its own pick or value field at ENT or Enter:
// a bit of a row switched on or off, or a word (two for a 32-bit or float row)
// entered. The machine decides, as for its own pick and edit, whether the row
// can take it and what request it makes.
struct OutputAsked {
    int row = 0;
    int bit = 0;  // 1..16: a bit output; 0: a word output
    bool on = false;
    std::uint16_t word = 0;
    std::optional<std::uint16_t> word2;  // a two-word output
    // A word output: the word(s) to go back to, as the operator saw them before
    // the entry (the link's read just before the write replaces them).
    std::optional<std::uint16_t> before;
    std::optional<std::uint16_t> before2;
};
struct CrKey {};
struct StopKey {};
struct RowChanged { int row = 0; };  // its device, routing or page changed: its pick, edit and queued requests go
struct PlcChanged { int plc = 0; };  // a PLC's address, port, transport, node or maker changed (0: both)
struct PageChanged {};               // every row shows another device
struct DropEntry { std::uint64_t entryId = 0; };  // the operator agreed to drop an entry CR cannot take back
struct HistoryCleared {};
struct HistoryLoaded { std::vector<std::string> lines; };
// Links.
struct LinkResult { WriteResult result; };

using Event = std::variant<PickBit, Unpick, FieldEntered, EnterKey, EntKey, OutputAsked, CrKey, StopKey, RowChanged, PlcChanged,
                           PageChanged, DropEntry, HistoryCleared, HistoryLoaded, LinkResult>;

// ---- Effects ---------------------------------------------------------------

struct Enqueue { WriteRequest request; };
struct CancelRequest { std::uint64_t id = 0; };  // the window takes it from the queue; if it could, it reports LinkResult Cancelled
struct PickShown { std::optional<Pick> pick; };  // the pick the grid shows now
struct Preview { int row = 0; std::uint16_t word = 0; };  // the row shows the word the output will leave
struct PreviewEnded { int row = 0; };                    // the row shows what the PLC holds again
// The lines are historyLine() of the entries: `entryId` was added, changed or
// removed (or, leaving or coming back, shown or not); 0: any number of them.
struct HistoryChanged { std::uint64_t entryId = 0; };
struct Journal { WriteRequest request; WriteResult result; };
struct TrendMark {
    int row = 0;
    std::string deviceText;
    std::uint16_t before = 0;
    std::uint16_t after = 0;
    // A two-word write: the device's next word before and after.
    std::optional<std::uint16_t> before2;
    std::optional<std::uint16_t> after2;
};
struct Message { std::string text; };
// CR met an entry it cannot take back: the window asks whether to drop it
// (No by default) and reports DropEntry when the operator agrees.
struct OfferDrop { std::uint64_t entryId = 0; std::string question; };
// An output or an undo that did not land (end code, no reply, not sent,
// cancelled): the window tells the operator, naming the PLC and the device.
struct OutputFailed { WriteRequest request; WriteResult result; };
struct ResumePolling {};

using Effect = std::variant<Enqueue, CancelRequest, PickShown, Preview, PreviewEnded, HistoryChanged, Journal,
                            TrendMark, Message, OfferDrop, OutputFailed, ResumePolling>;

// The one transition function.
std::vector<Effect> step(OutputState& state, const Event& event, const PanelView& panel, std::int64_t nowMs);

}  // namespace morvek::out
