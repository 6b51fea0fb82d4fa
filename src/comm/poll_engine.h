#pragma once
// The poll thread's work. Each PLC link is polled on its own thread: a pass
// serves one row of that link — it reads the row's word from the PLC, or
// carries out the write the operator composed for it — and hands a changed
// value to the window. So a link waiting for a reply never delays the other
// link's rows or writes. Plain C++ over the shared record, the links, the
// transport and the frames; the window is reached only through PollWindow.
//
// Threads: run() runs link 1 on the calling thread and link 2 on a thread of
// its own; requestStop(), wake() and wakeForWrite() may be called from any thread.

#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "app/monitor_state.h"
#include "comm/maker.h"
#include "comm/poll_timings.h"
#include "output/core/write_request.h"

namespace morvek::poll {

// A write as it ended, known at one place of the pass.
struct WriteOutcome {
    enum class Kind : std::uint8_t { Word, Bit };
    // NotSent: the word before could not be read, or a stop came first;
    // OtherPlc: the link talks to another PLC now than when it was asked for.
    enum class Result : std::uint8_t { Ok, EndCode, NoReply, NotSent, OtherPlc };
    std::uint64_t id = 0;  // the request's
    int row = 0;
    int link = 0;     // 1 or 2: the link that served the row
    QString device;   // the device text the request names
    std::optional<std::uint16_t> oldWord;  // read just before; when not sent, the word shown when asked for
    std::uint16_t newWord = 0;             // as sent (or as it would have been)
    // A two-word output: the device's next word, before and after, as the two above.
    bool twoWords = false;
    std::optional<std::uint16_t> oldWord2;
    std::uint16_t newWord2 = 0;
    Kind kind = Kind::Word;
    int bitNumber = 0;  // 1..16 for a bit output
    Result result = Result::NoReply;
    std::uint16_t endCode = 0;  // with Result::EndCode
    bool undo = false;          // CR's undo of an earlier output
    // Where it went, as the link was when it sent it.
    QString host;
    std::uint16_t port = 0;
    bool tcp = true;
    comm::Maker maker = comm::Maker::None;
};

// A request that was never sent, as its outcome: the words as the operator
// saw them when it was asked for, and where it was to go.
WriteOutcome unsentOutcome(const out::WriteRequest& request, WriteOutcome::Result result);

// What a pass asks of the window thread.
class PollWindow {
public:
    virtual ~PollWindow() = default;
    // Synchronous: the pass waits for it. Link 1's connection of that
    // generation was lost: unless a maker button has replaced or dropped it
    // meanwhile, the window disconnects PLC1, paints ENT pink and tells the operator.
    virtual void reportConnectionLost(int generation) = 0;
    // Queued steps, run in the order asked, each with its own copies.
    virtual void showRowValue(int row, int value, const QString& bitsText) = 0;
    // The same for a row that shows two words: `next` is the word after the row's device, read in
    // the same exchange (none when it could not be read).
    virtual void showRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bitsText) {
        (void)next;
        showRowValue(row, value, bitsText);
    }
    virtual void paintBok(std::uint32_t colour) = 0;
    virtual void setBokCaption(const QString& caption) = 0;
    // Marks the row's value field when the history holds a word output of it.
    virtual void markValueField(int row) = 0;
    virtual void paintDeviceField(int row, std::uint32_t colour) = 0;
    // Queued: a write went out (or could not), with what the PLC answered.
    virtual void writeFinished(const WriteOutcome&) {}
    // Queued: the PLC of link `link` answered a read of the row's device with
    // an end code. Asked once a fault: the link asks again only after one of
    // its reads has succeeded.
    virtual void readRefused(int /*link*/, int /*row*/, const QString& /*device*/, std::uint16_t /*endCode*/,
                             comm::Maker /*maker*/) {}
    // Asynchronous, after the row's showRowValue: the row was read when its
    // link had taken `writesTaken` writes for it; an output waiting for a
    // later write keeps waiting.
    virtual void endRowWait(int /*row*/, std::uint32_t /*writesTaken*/) {}
};

class LinkPoller;

// Shared by the two links' pollers: stop and wake requests, the clients in
// use (so a stop can abort them) and the rows found faulty (ENT is pink
// while any is).
struct PollShared {
    PollShared(MonitorState& state, PollWindow& window, PollTimings timings)
        : state(state), window(window), timings(timings) {}
    MonitorState& state;
    PollWindow& window;
    const PollTimings timings;
    std::array<std::atomic<std::uint8_t>, RowCount + 1> rowFaulty{};
    // The link whose UDP fault put its name on ENT, 0 when none did.
    std::atomic<int> captionLink{0};
};

class PollEngine {
public:
    PollEngine(MonitorState& state, PollWindow& window, PollTimings timings = {});
    ~PollEngine();

    // Both links' passes until a stop is requested.
    void run();
    // One pass of link 1 with its pause (benchmarks drive one PLC this way).
    void runPass();

    // Ends run() soon: pauses and idle waits wake at once, a socket call in
    // progress is cut short.
    void requestStop();
    // A write was handed over to link `plc` (0: either): its pause ends at
    // once, so the write goes out without waiting for the scan time.
    void wakeForWrite(int plc = 0);
    bool stopRequested() const;

private:
    PollShared shared_;
    std::unique_ptr<LinkPoller> link1_;
    std::unique_ptr<LinkPoller> link2_;
};

}  // namespace morvek::poll
