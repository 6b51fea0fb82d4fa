#pragma once
// The poll thread's work: one pass serves one row of the grid — it reads the
// row's word from the PLC, or carries out the write the operator composed —
// and hands a changed value to the window. Plain C++ over the shared record,
// the transport and the frames; the window is reached only through PollWindow.
//
// Threads: PollEngine runs on the poll thread only, except requestStop(),
// which any thread may call.

#include <QString>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "app/monitor_state.h"
#include "app/write_journal.h"
#include "comm/fins_frame.h"
#include "comm/mc_frame.h"

namespace morvek::comm {
class TcpClient;
class UdpClient;
}  // namespace morvek::comm

namespace morvek::poll {

using Millis = std::chrono::milliseconds;

// A write the poll thread sent, and what the PLC made of it.
struct WriteOutcome {
    int row = 0;
    int plc = 1;             // the PLC that received it: 1 or 2
    QString host;
    int port = 0;
    bool tcp = true;
    QString maker;           // "Mitsubishi", "Keyence" or "Omron"
    QString device;          // the row's device text
    int oldWord = 0;         // the word before (a bit output: as read just before the write)
    int newWord = 0;         // the word written
    files::WriteKind kind = files::WriteKind::Word;
    bool replied = false;    // a reply to this write came
    std::uint16_t endCode = 0;  // its end code; 0 = success
};

// What a pass asks of the window thread.
class PollWindow {
public:
    virtual ~PollWindow() = default;
    // Synchronous steps: the pass waits for them. Rows 9..16 routed to PLC2.
    virtual RowTable<bool> readPlc2Switches() = 0;
    // PLC1's connection of that generation was lost: unless a maker button has
    // replaced or dropped it meanwhile, stops polling (Monitoring 0, Plc1Lost 1),
    // disconnects PLC1, paints ENT pink and tells the operator.
    virtual void reportConnectionLost(int generation) = 0;
    // Queued steps, run in the order asked, each with its own copies.
    virtual void showRowValue(int row, int value, const QString& bitsText) = 0;
    virtual void paintBok(std::uint32_t colour) = 0;
    virtual void setBokCaption(const QString& caption) = 0;
    // Marks the row's value field when the history holds a word output of it.
    virtual void markValueField(int row) = 0;
    virtual void paintDeviceField(int row, std::uint32_t colour) = 0;
    // A write was sent and its outcome is known (queued, in order with the rest).
    virtual void reportWrite(const WriteOutcome& outcome) = 0;
};

struct PollTimings {
    Millis tcpConnect{2000};
    Millis tcpRead{2000};
    Millis udpReceive{1000};
    Millis settle{100};          // after a TCP reconnection, before the node reply, once a cycle
    Millis udpFaultPause{500};   // after a UDP send error or a missing reply
    Millis idle{20};             // between checks while polling is paused
};

inline constexpr std::size_t kUdpBufferSize = 50;

class PollEngine {
public:
    PollEngine(MonitorState& state, PollWindow& window, PollTimings timings = {});

    // Passes until a stop is requested.
    void run();
    // One pass, with its pause.
    void runPass();

    // Ends run() at the start of the next pass; wakes a pause at once and cuts
    // short a socket call in progress.
    void requestStop();
    // A write was handed over: the pause under way ends at once, so the
    // write goes out without waiting for the scan time or the idle pace.
    void wakeForWrite();
    bool stopRequested() const;

private:
    // Where a bit output goes: the word it reads and rewrites.
    struct McBitTarget {
        comm::McDevice device;
    };
    struct FinsBitTarget {
        comm::FinsTransport transport;
        comm::FinsRoute route;
        std::string word;
    };
    using BitTarget = std::variant<std::monostate, McBitTarget, FinsBitTarget>;
    enum class Outcome { Pause, NextPass };

    void runGuardedPass();
    // plc: 1 or 2, whose client is renewed or reconnected.
    void renewUdpClient(int plc);
    void reconnectTcp(int plc);
    bool gateOpen() const;
    Outcome serveRow(int row, bool write);
    void markRowFaulty(int row);
    // A row read good, or is not polled: its fault mark goes, and once no row of
    // the cycle is faulty any more, neither is ENT's.
    void markRowSound(int row);
    // False when a maker button has replaced or dropped the connection of that
    // PLC this pass began with.
    bool generationCurrent(int plc) const;
    // A fault of one PLC while the other is connected too: the row is faulty,
    // and that PLC's further rows of this cycle are marked without asking it,
    // so a silent PLC costs the other's rows at most one of its time-outs a cycle.
    void plcFailed(int plc, int row);
    // The clients a pass waits on, so that a stop can abort them.
    void holdClient(const std::shared_ptr<comm::TcpClient>& client);
    void holdClient(const std::shared_ptr<comm::UdpClient>& client);
    void releaseClients();
    // A bit output: reads the target word as the PLC holds it now and gives
    // the write of that word with only the operator's bit set or cleared; no
    // value when the word could not be read.
    // oldWord and newWord receive the word as read and as it will be written.
    std::optional<comm::Bytes> applyBitToPlcWord(const BitTarget& target, int row, int plc, bool tcp,
                                                 const std::string& host, std::uint16_t port, int& oldWord,
                                                 int& newWord);
    // One request and its reply on the PLC's client of the transport; empty
    // when nothing usable came.
    comm::Bytes exchangeOnce(const comm::Bytes& request, int plc, bool tcp, bool mc, const std::string& host,
                             std::uint16_t port);
    std::shared_ptr<comm::TcpClient> tcpClientOf(int plc) const;
    std::shared_ptr<comm::UdpClient> udpClientOf(int plc) const;
    void requestBokColour(std::uint32_t colour);
    void requestDeviceFieldColour(int row, std::uint32_t colour);
    // Sleeps, waking early on a stop request; false when stopped.
    bool sleepFor(Millis duration);

    MonitorState& state_;
    PollWindow& window_;
    PollTimings timings_;
    mutable std::mutex stopLock_;
    std::condition_variable stopWake_;
    bool stop_ = false;                                  // (stopLock_)
    bool wake_ = false;                                  // (stopLock_)
    std::shared_ptr<comm::TcpClient> tcpInUse_;          // (stopLock_)
    std::shared_ptr<comm::UdpClient> udpInUse_;          // (stopLock_)

    // Poll thread only.
    int passGeneration_ = 0;   // PLC1's
    int passGeneration2_ = 0;  // PLC2's
    int faultGeneration_ = 0;
    std::array<bool, 3> failedThisCycle_{};  // by PLC 1, 2
    int currentRow_ = 0;         // the row of the pass under way, 0 before one is taken
    RowTable<bool> rowFaulty_{}; // rows whose last pass found a fault, this generation
    // The word each row's device last held as far as this thread knows, read
    // or written: a word output's "before" for the journal.
    struct KnownWord {
        int plc = 0;  // 0: nothing known
        QString device;
        int word = 0;
    };
    RowTable<KnownWord> knownWord_{};
    int knownGeneration_ = 0;
    int knownGeneration2_ = 0;
};

}  // namespace morvek::poll
