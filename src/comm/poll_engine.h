#pragma once
// The poll thread's work: one pass serves one row of the grid — it reads the
// row's word from the PLC, or carries out the write the operator composed —
// and hands a changed value to the window. Plain C++ over the shared record,
// the transport and the frames; the window is reached only through PollWindow.
//
// Threads: PollEngine runs on the poll thread only, except requestStop(),
// which any thread may call.

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "app/monitor_state.h"
#include "comm/fins_frame.h"
#include "comm/mc_frame.h"

namespace morvek::poll {

using Millis = std::chrono::milliseconds;

// What a pass asks of the window thread.
class PollWindow {
public:
    virtual ~PollWindow() = default;
    // Synchronous steps: the pass waits for them. Rows 9..16 routed to PLC2.
    virtual RowTable<bool> readPlc2Switches() = 0;
    // Disconnects PLC1, paints ENT pink and tells the operator.
    virtual void reportConnectionLost() = 0;
    // Queued steps, run in the order asked, each with its own copies.
    virtual void showRowValue(int row, int value, const QString& bitsText) = 0;
    virtual void paintBok(std::uint32_t colour) = 0;
    virtual void setBokCaption(const QString& caption) = 0;
    // Marks the row's value field when the history holds a word output of it.
    virtual void markValueField(int row) = 0;
    virtual void paintDeviceField(int row, std::uint32_t colour) = 0;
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

    // Ends run() at the start of the next pass; wakes a pause at once.
    void requestStop();
    // A write was handed over: the pause under way ends at once, so the
    // write goes out without waiting for the scan time or the idle pace.
    void wakeForWrite();
    bool stopRequested() const;

private:
    struct Route;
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

    void renewUdpClient();
    void reconnectTcp1();
    bool gateOpen() const;
    Outcome serveRow(int row, bool write);
    void markRowFaulty(int row);
    // A bit output: reads the target word as the PLC holds it now and gives
    // the write of that word with only the operator's bit set or cleared; no
    // value when the word could not be read.
    std::optional<comm::Bytes> applyBitToPlcWord(const BitTarget& target, int row, bool tcp,
                                                 const std::string& host, std::uint16_t port);
    // One request and its reply on PLC1's client of the transport; empty when
    // nothing usable came.
    comm::Bytes exchangeOnce(const comm::Bytes& request, bool tcp, bool mc, const std::string& host,
                             std::uint16_t port);
    void requestBokColour(std::uint32_t colour);
    void requestDeviceFieldColour(int row, std::uint32_t colour);
    // Sleeps, waking early on a stop request; false when stopped.
    bool sleepFor(Millis duration);

    MonitorState& state_;
    PollWindow& window_;
    PollTimings timings_;
    mutable std::mutex stopLock_;
    std::condition_variable stopWake_;
    bool stop_ = false;
    bool wake_ = false;
};

}  // namespace morvek::poll
