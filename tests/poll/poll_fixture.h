#pragma once
// The poll pass against the simulator on loopback, with a recording stand-in
// for the window. The engine runs on its own thread, as in the program.

#include <ostream>
#include <gtest/gtest.h>

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "comm/poll_engine.h"
#include "plcsim/simulator.h"
#include "support/write_requests.h"

namespace polltest {

using morvek::plcsim::RequestKind;
using morvek::plcsim::RequestRecord;
using morvek::testing::bitRequest;
using morvek::testing::wordRequest;
using Millis = std::chrono::milliseconds;

struct ShownValue {
    int row;
    int value;
    QString bits;
    std::optional<std::uint16_t> next = std::nullopt;  // the next word beside a row's own
};

// Records what a pass asks of the window, and applies colours to the mirrors
// the way the window thread does.
class RecordingWindow : public morvek::poll::PollWindow {
public:
    explicit RecordingWindow(MonitorState& state) : state_(state) {}

    // As the window: a loss of a connection that has been replaced is dropped.
    void reportConnectionLost(int generation) override {
        std::lock_guard guard(lock_);
        ++lossReports_;
        if (generation != state_.Link1.generation) return;
        ++connectionLost_;
        state_.Monitoring = 0;
        state_.Plc1Lost = 1;
        state_.clearPlc1Makers();  // the maker button disconnects PLC1
    }
    void showRowValue(int row, int value, const QString& bits) override {
        std::lock_guard guard(lock_);
        shown_.push_back({row, value, bits});
        changed_.notify_all();
    }
    void showRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bits) override {
        std::lock_guard guard(lock_);
        shown_.push_back({row, value, bits, next});
        changed_.notify_all();
    }
    void paintBok(std::uint32_t colour) override {
        std::lock_guard guard(lock_);
        bokPaints_.push_back(colour);
        state_.BokFill = colour;
    }
    void setBokCaption(const QString& caption) override {
        std::lock_guard guard(lock_);
        captions_.push_back(caption);
    }
    void markValueField(int row) override {
        std::lock_guard guard(lock_);
        marked_.push_back(row);
    }
    void paintDeviceField(int row, std::uint32_t colour) override {
        std::lock_guard guard(lock_);
        devicePaints_.push_back({row, colour});
        state_.DeviceFieldFill[row] = colour;
    }

    void writeFinished(const morvek::poll::WriteOutcome& outcome) override {
        std::lock_guard guard(lock_);
        writes_.push_back(outcome);
    }
    void readRefused(int link, int row, const QString& device, std::uint16_t endCode,
                     morvek::comm::Maker) override {
        std::lock_guard guard(lock_);
        refusals_.push_back({link, row, device, endCode});
    }
    struct Refusal {
        int link;
        int row;
        QString device;
        std::uint16_t endCode;
    };
    std::vector<Refusal> refusals() const {
        std::lock_guard guard(lock_);
        return refusals_;
    }
    std::vector<morvek::poll::WriteOutcome> writes() const {
        std::lock_guard guard(lock_);
        return writes_;
    }
    std::vector<ShownValue> shown() const {
        std::lock_guard guard(lock_);
        return shown_;
    }
    std::vector<std::uint32_t> bokPaints() const {
        std::lock_guard guard(lock_);
        return bokPaints_;
    }
    std::vector<std::pair<int, std::uint32_t>> devicePaints() const {
        std::lock_guard guard(lock_);
        return devicePaints_;
    }
    QStringList captions() const {
        std::lock_guard guard(lock_);
        return captions_;
    }
    int connectionLost() const {
        std::lock_guard guard(lock_);
        return connectionLost_;
    }
    // Every report the engine made, also those the window drops.
    int lossReports() const {
        std::lock_guard guard(lock_);
        return lossReports_;
    }
    // Waits until `done` holds for the recorded values.
    template <class Pred>
    bool waitShown(Pred done, Millis timeout = Millis(5000)) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, timeout, [&] { return done(shown_); });
    }

private:
    MonitorState& state_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<ShownValue> shown_;
    std::vector<std::uint32_t> bokPaints_;
    std::vector<std::pair<int, std::uint32_t>> devicePaints_;
    QStringList captions_;
    std::vector<int> marked_;
    int connectionLost_ = 0;
    int lossReports_ = 0;
    std::vector<morvek::poll::WriteOutcome> writes_;
    std::vector<Refusal> refusals_;
};

enum class Maker { Mitsubishi, Keyence, Omron };

struct Link {
    Maker maker;
    bool tcp;
    const char* name;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const Link& c, std::ostream* os) { *os << c.name; }

// Short time-outs keep the fault tests quick.
inline morvek::poll::PollTimings testTimings() {
    morvek::poll::PollTimings t;
    t.tcpConnect = Millis(500);
    t.tcpRead = Millis(400);
    t.udpReceive = Millis(200);
    t.settle = Millis(5);
    t.udpFaultPause = Millis(100);
    t.idle = Millis(5);
    return t;
}

// A link's identity as a successful maker button leaves it: the simulator on
// loopback, FINS node 1 for the PLC and 20 for the panel.
inline morvek::comm::LinkIdentity identity(Maker maker, bool tcp, std::uint16_t port,
                                          const char* host = "127.0.0.1") {
    morvek::comm::LinkIdentity id;
    id.host = host;
    id.port = port;
    id.tcp = tcp;
    id.maker = maker == Maker::Mitsubishi ? morvek::comm::Maker::Mitsubishi
               : maker == Maker::Keyence  ? morvek::comm::Maker::Keyence
                                          : morvek::comm::Maker::Omron;
    id.plcNode = 1;
    id.ownNode = 20;
    return id;
}

inline morvek::plcsim::SimulatorOptions rowByRowPlc() {
    morvek::plcsim::SimulatorOptions options;
    options.noMultiRead = true;
    return options;
}

// The record, the recording window and the engine on its own thread, stopped
// with the test.
class EngineFixture : public ::testing::Test {
protected:
    EngineFixture() : window(state) {}
    ~EngineFixture() override { stopEngine(); }

    void startEngine() {
        engine = std::make_unique<morvek::poll::PollEngine>(state, window, testTimings());
        thread = std::thread([this] { engine->run(); });
    }
    void stopEngine() {
        if (!engine) return;
        engine->requestStop();
        if (thread.joinable()) thread.join();
        engine.reset();
    }
    bool waitFor(const std::function<bool()>& done, Millis timeout = Millis(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(Millis(5));
        }
        return done();
    }

    MonitorState state;
    RecordingWindow window;
    std::unique_ptr<morvek::poll::PollEngine> engine;
    std::thread thread;
};

class PollFixture : public EngineFixture {
protected:
    // The simulator is a member of this class: the engine stops before it goes.
    ~PollFixture() override { stopEngine(); }

    // Sets the record up as a successful maker button leaves it.
    void connect(Maker maker, bool tcp) {
        sim.start();
        const auto ports = sim.ports();
        const bool omron = maker == Maker::Omron;
        state.Link1.setIdentity(identity(maker, tcp, omron ? (tcp ? ports.finsTcp : ports.finsUdp)
                                                           : (tcp ? ports.mcTcp : ports.mcUdp)));
        (maker == Maker::Mitsubishi ? state.Plc1Mitsubishi : maker == Maker::Keyence ? state.Plc1Keyence
                                                                                    : state.Plc1Omron) = 1;
        state.Link1.reopenRequested = 1;
        state.ScanTimeMs = 0;
        state.Monitoring = 1;
    }
    void setRows(const QStringList& devices) {
        std::lock_guard guard(state.lock);
        for (int n = 1; n <= RowCount; ++n) {
            state.RowDevice[n] = n <= devices.size() ? devices[n - 1] : QString();
            state.RowValue[n] = "0";
        }
    }
    // The read requests the simulator received, in order.
    std::vector<RequestRecord> reads() const {
        std::vector<RequestRecord> out;
        for (const auto& r : sim.requests())
            if (r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead) out.push_back(r);
        return out;
    }
    // A PLC without multi-read: these tests follow the row-by-row pass, one
    // request a row; snapshot_poll_test follows the snapshot pass.
    morvek::plcsim::Simulator sim{rowByRowPlc()};
};

}  // namespace polltest
