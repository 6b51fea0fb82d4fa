// Soak run: the poll engine against a plcsim process that is stopped and
// started again, many times, over TCP or UDP, with the product's time-outs.
//
// Each round: plcsim is stopped (SIGTERM); the engine must notice (TCP: the
// loss is reported; UDP: ENT's "PLC1" flash); plcsim starts again on the same
// ports; the engine must recover as the product does (TCP: the operator
// presses the maker button again, as the stand-in window does here; UDP: on
// its own) and show a value written into the new process. Open file
// descriptors and resident memory are sampled as the rounds go.
//
// Run: bench/soak.sh, or build/bin/poll_soak <plcsim> <tcp|udp> <rounds>.
// Exits 1 when a round does not recover within its bound (a hang counts).

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "comm/poll_engine.h"

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// The window's side of a pass, reduced to what the soak watches: the value of
// a row, the losses reported and the "PLC1" flashes.
class SoakWindow : public morvek::poll::PollWindow {
public:
    explicit SoakWindow(MonitorState& s) : state_(s) {}
    void reportConnectionLost(int generation) override {
        std::lock_guard guard(lock_);
        if (generation != state_.Link1.generation) return;
        state_.Monitoring = 0;
        state_.Plc1Lost = 1;
        state_.clearPlc1Makers();
        ++losses_;
        wake_.notify_all();
    }
    void showRowValue(int row, int value, const QString&) override {
        std::lock_guard guard(lock_);
        values_[row] = value;
        wake_.notify_all();
    }
    void paintBok(std::uint32_t colour) override { state_.BokFill = colour; }
    void setBokCaption(const QString& caption) override {
        std::lock_guard guard(lock_);
        if (caption == QLatin1String("PLC1")) ++flashes_;
        wake_.notify_all();
    }
    void markValueField(int) override {}
    void paintDeviceField(int row, std::uint32_t colour) override { state_.DeviceFieldFill[row] = colour; }

    template <class Pred>
    bool waitUntil(Pred done, Millis timeout) {
        std::unique_lock guard(lock_);
        return wake_.wait_for(guard, timeout, [&] { return done(); });
    }
    int losses() const { return losses_; }
    int flashes() const { return flashes_; }
    int value(int row) const { return values_[row]; }

private:
    MonitorState& state_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::atomic<int> losses_{0};
    std::atomic<int> flashes_{0};
    RowTable<std::atomic<int>> values_{};
};

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// plcsim as a child process; its ready line gives the ports it took.
class PlcsimProcess {
public:
    explicit PlcsimProcess(QString program) : program_(std::move(program)) {}
    ~PlcsimProcess() { stop(); }

    bool start(std::uint16_t mcTcp, std::uint16_t mcUdp) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            process_.start(program_, {"--mc-tcp", QString::number(mcTcp), "--mc-udp", QString::number(mcUdp)});
            if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
                const QString ready = QString::fromLatin1(process_.readLine()).trimmed();
                for (const QString& part : ready.split(' ')) {
                    if (part.startsWith("mc-tcp=")) mcTcp_ = part.mid(7).toUShort();
                    if (part.startsWith("mc-udp=")) mcUdp_ = part.mid(7).toUShort();
                }
                if (ready.startsWith("plcsim ready")) return true;
            }
            stop();
            std::this_thread::sleep_for(Millis(100));  // a port still held by the process before
        }
        return false;
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    void setWord(const char* device, int value) {
        process_.write(QStringLiteral("%1=%2\n").arg(QLatin1String(device)).arg(value).toLatin1());
        process_.waitForBytesWritten(1000);
    }
    std::uint16_t mcTcp() const { return mcTcp_; }
    std::uint16_t mcUdp() const { return mcUdp_; }

private:
    QString program_;
    QProcess process_;
    std::uint16_t mcTcp_ = 0;
    std::uint16_t mcUdp_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: poll_soak <plcsim> <tcp|udp> <rounds>\n");
        return 2;
    }
    const bool tcp = std::string(argv[2]) == "tcp";
    const int rounds = std::atoi(argv[3]);
    if (rounds < 1) {
        std::fprintf(stderr, "poll_soak: rounds must be at least 1\n");
        return 2;
    }

    PlcsimProcess plcsim(QString::fromLocal8Bit(argv[1]));
    if (!plcsim.start(0, 0)) {
        std::fprintf(stderr, "plcsim did not start\n");
        return 1;
    }

    MonitorState state;
    SoakWindow window(state);
    {
        std::lock_guard guard(state.lock);
        for (int n = 1; n <= RowCount; ++n) {
            state.RowDevice[n] = QStringLiteral("D%1").arg(n);
            state.RowValue[n] = "0";
        }
    }
    morvek::comm::LinkIdentity id;
    id.host = "127.0.0.1";
    id.port = tcp ? plcsim.mcTcp() : plcsim.mcUdp();
    id.tcp = tcp;
    id.maker = morvek::comm::Maker::Mitsubishi;
    state.Link1.setIdentity(id);
    // What a maker button leaves behind after a successful probe.
    auto connectAsTheMakerButton = [&] {
        ++state.Link1.generation;
        state.Plc1Lost = 0;
        state.Plc1Mitsubishi = 1;
        state.Link1.reopenRequested = 1;
        state.Monitoring = 1;
    };
    connectAsTheMakerButton();
    morvek::poll::PollEngine engine(state, window);  // the product's time-outs
    std::thread poll([&] { engine.run(); });

    const Millis lossBound(5000);
    const Millis recoverBound(10000);
    bool failed = false;
    const int fd0 = openDescriptors();
    const long rss0 = residentKiB();
    long maxRecoverMs = 0;
    double sumRecoverMs = 0;
    std::printf("%s, %d rounds; at start: %d open descriptors, %ld KiB resident\n", tcp ? "TCP" : "UDP", rounds,
                fd0, rss0);
    std::printf("%6s %10s %12s %6s %10s\n", "round", "noticed ms", "recovered ms", "fds", "RSS KiB");
    for (int round = 1; round <= rounds && !failed; ++round) {
        const int lossesBefore = window.losses();
        const int flashesBefore = window.flashes();
        const auto t0 = Clock::now();
        plcsim.stop();
        const bool noticed = window.waitUntil(
            [&] { return tcp ? window.losses() > lossesBefore : window.flashes() > flashesBefore; }, lossBound);
        const auto noticedMs = std::chrono::duration_cast<Millis>(Clock::now() - t0).count();
        if (!noticed) {
            std::printf("round %d: the stop was not noticed within %lld ms\n", round,
                        static_cast<long long>(lossBound.count()));
            failed = true;
            break;
        }
        const std::uint16_t tcpPort = plcsim.mcTcp(), udpPort = plcsim.mcUdp();
        const auto t1 = Clock::now();
        if (!plcsim.start(tcpPort, udpPort)) {
            std::printf("round %d: plcsim did not start again\n", round);
            failed = true;
            break;
        }
        if (tcp) connectAsTheMakerButton();
        plcsim.setWord("D5", round);
        const bool recovered = window.waitUntil([&] { return window.value(5) == round; }, recoverBound);
        const auto recoverMs = std::chrono::duration_cast<Millis>(Clock::now() - t1).count();
        if (!recovered) {
            std::printf("round %d: no value from the new plcsim within %lld ms\n", round,
                        static_cast<long long>(recoverBound.count()));
            failed = true;
            break;
        }
        maxRecoverMs = std::max<long>(maxRecoverMs, recoverMs);
        sumRecoverMs += static_cast<double>(recoverMs);
        if (round == 1 || round % 10 == 0)
            std::printf("%6d %10lld %12lld %6d %10ld\n", round, static_cast<long long>(noticedMs),
                        static_cast<long long>(recoverMs), openDescriptors(), residentKiB());
    }
    engine.requestStop();
    poll.join();
    plcsim.stop();
    if (failed) return 1;
    std::printf("all %d rounds recovered; recovery mean %.0f ms, max %ld ms; descriptors %d -> %d, resident %ld -> %ld KiB\n",
                rounds, sumRecoverMs / rounds, maxRecoverMs, fd0, openDescriptors(), rss0, residentKiB());
    return 0;
}
