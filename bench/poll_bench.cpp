// The poll thread's cost, measured against the simulator on loopback:
//  - rows refreshed per second over UDP at scan times 0 and 5 ms, sixteen rows
//    a cycle in one exchange (a PLC with multi-read) or one row a pass (without),
//    beside sixteen bare one-word exchanges plus sixteen pauses;
//  - a snapshot cycle beside one bare exchange of its request, interleaved, with the simulator on
//    the poll pass's core and on a core of its own;
//  - the window thread's time to paint one handed-over value (sixteen bits);
//  - the process's processor use while paused, polling and with nothing connected.
//
// Run: build/bin/poll_bench (it picks the offscreen platform itself unless one is named).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <thread>

#include "interleave.h"
#include "comm/mc_frame.h"
#include "comm/snapshot_read.h"
#include "comm/poll_engine.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

class NullWindow : public morvek::poll::PollWindow {
public:
    explicit NullWindow(MonitorState& s) : state_(s) {}
    void reportConnectionLost(int) override {}
    void showRowValue(int, int, const QString&) override {}
    void paintBok(std::uint32_t c) override { state_.BokFill = c; }
    void setBokCaption(const QString&) override {}
    void markValueField(int) override {}
    void paintDeviceField(int row, std::uint32_t c) override { state_.DeviceFieldFill[row] = c; }

private:
    MonitorState& state_;
};

void setUpMitsubishiUdp(MonitorState& s, std::uint16_t port, int scanMs) {
    {
        std::lock_guard guard(s.lock);
        for (int n = 1; n <= RowCount; ++n) {
            s.RowDevice[n] = QStringLiteral("D%1").arg(100 + n);
            s.RowValue[n] = "0";
        }
    }
    morvek::comm::LinkIdentity id;
    id.host = "127.0.0.1";
    id.port = port;
    id.tcp = false;
    id.maker = morvek::comm::Maker::Mitsubishi;
    s.Link1.setIdentity(id);
    s.Plc1Mitsubishi = 1;
    s.Link1.reopenRequested = 1;
    s.ScanTimeMs = scanMs;
    s.Monitoring = 1;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

morvek::plcsim::SimulatorOptions simOptions(bool multiRead) {
    morvek::plcsim::SimulatorOptions options;
    options.noMultiRead = !multiRead;
    return options;
}

// Rows refreshed per second: sixteen rows read in one exchange a cycle (a PLC
// with multi-read) or one row a pass (a PLC without), each cycle or row
// followed by the scan time.
void BM_PollCycle_Udp(benchmark::State& st) {
    const bool multiRead = st.range(1) == 1;
    morvek::plcsim::Simulator sim(simOptions(multiRead));
    sim.start();
    MonitorState s;
    NullWindow window(s);
    setUpMitsubishiUdp(s, sim.ports().mcUdp, static_cast<int>(st.range(0)));
    morvek::poll::PollEngine engine(s, window);
    for (int i = 0; i < 20; ++i) engine.runPass();  // opens the client, learns whether the PLC has multi-read
    const int passesPerCycle = multiRead ? 1 : RowCount;
    const std::size_t before = sim.requestCount();
    for (auto _ : st)
        for (int pass = 0; pass < passesPerCycle; ++pass) engine.runPass();
    if (sim.requestCount() - before != std::size_t(passesPerCycle) * st.iterations()) st.SkipWithError("not one request a pass");
    st.counters["rows/s"] = benchmark::Counter(16.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PollCycle_Udp)
    ->ArgsProduct({{0, 5}, {1, 0}})
    ->ArgNames({"scan_ms", "multi_read"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareCycle_Udp(benchmark::State& st) {
    morvek::plcsim::Simulator sim;
    sim.start();
    morvek::comm::UdpClient client(morvek::poll::kUdpBufferSize, Millis(1000));
    client.open();
    const auto request = *morvek::comm::buildMcReadRequest(morvek::comm::McMaker::Mitsubishi, "D100");
    const Millis pause(st.range(0));
    bool answered = true;
    for (auto _ : st) {
        for (int row = 0; row < 16; ++row) {
            client.send("127.0.0.1", sim.ports().mcUdp, request);
            answered &= !client.receive().bytes.empty();
            std::this_thread::sleep_for(pause);
        }
    }
    // A missed reply is a time-out, not an exchange: no rate from it.
    if (!answered) st.SkipWithError("a reply was missing");
    st.counters["rows/s"] = benchmark::Counter(16.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCycle_Udp)->Arg(0)->Arg(5)->ArgName("scan_ms")->UseRealTime()->Unit(benchmark::kMillisecond);

// A snapshot cycle at scan time 0 (the whole pass: gate, request, reply
// check, sixteen rows compared) beside one bare-socket exchange of the same
// request with the same simulator, interleaved (bench/interleave.h); "ratio"
// above 0.9 means a cycle costs little more than the exchange itself.
void BM_SnapshotCycleVsBareExchange(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    morvek::bench::PinnedPlacement placement(morvek::bench::placementOf(st, 1));
    morvek::plcsim::Simulator sim;
    sim.start();
    placement.clientNext();
    if (!placement.ok()) {
        st.SkipWithError("too few cores for the placement");
        return;
    }
    MonitorState s;
    NullWindow window(s);
    setUpMitsubishiUdp(s, tcp ? sim.ports().mcTcp : sim.ports().mcUdp, 0);
    if (tcp) {
        morvek::comm::LinkIdentity id = s.Link1.identity();
        id.tcp = true;
        s.Link1.setIdentity(id);
    }
    morvek::poll::PollEngine engine(s, window);
    for (int i = 0; i < 20; ++i) engine.runPass();

    std::vector<morvek::comm::RowDevice> rows;
    {
        std::lock_guard guard(s.lock);
        for (int n = 1; n <= RowCount; ++n) rows.push_back({n, s.RowDevice[n].toStdString()});
    }
    const auto snapshot = morvek::comm::SnapshotRead::forMc(morvek::comm::McMaker::Mitsubishi, rows);
    const int fd = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(tcp ? sim.ports().mcTcp : sim.ports().mcUdp);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) st.SkipWithError("no connection");
    const int one = 1;
    if (tcp) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::size_t replySize = snapshot->replySize();
    std::uint8_t reply[512];
    bool ok = true;
    const std::size_t before = sim.requestCount();
    morvek::bench::interleavedRatio(
        st, [&] { engine.runPass(); },
        [&] {
            send(fd, snapshot->request().data(), snapshot->request().size(), MSG_NOSIGNAL);
            std::size_t got = 0;
            while (got < replySize) {
                const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
                if (n <= 0) {
                    ok = false;
                    return;
                }
                got += std::size_t(n);
            }
        },
        200, 20);
    close(fd);
    if (!ok || sim.requestCount() - before != 2U * 200 * 20) st.SkipWithError("an exchange went wrong");
}
// cores: 1 the simulator and the poll pass share one core, 2 each has its own (bench/interleave.h).
BENCHMARK(BM_SnapshotCycleVsBareExchange)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"tcp", "cores"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Processor use of the whole process over one second, as a share of one core.
void BM_ProcessCpu(benchmark::State& st) {
    const bool polling = st.range(0) == 1;
    morvek::plcsim::Simulator sim;
    sim.start();
    MonitorState s;
    NullWindow window(s);
    setUpMitsubishiUdp(s, sim.ports().mcUdp, 5);
    if (!polling) s.Monitoring = 0;
    if (st.range(0) == 2) {
        s.Plc1Mitsubishi = 0;  // nothing connected
        s.Monitoring = 0;
    }
    morvek::poll::PollEngine engine(s, window);
    std::thread thread([&] { engine.run(); });
    std::this_thread::sleep_for(Millis(200));
    std::size_t requests = 0;
    for (auto _ : st) {
        const std::size_t requestsBefore = sim.requestCount();
        const double cpu0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(Millis(3000));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["cpu_%_of_core"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
        requests += sim.requestCount() - requestsBefore;
    }
    engine.requestStop();
    thread.join();
    // "Polling" that asked the PLC nothing would report an idle process as a polling one.
    if (polling && requests == 0) st.SkipWithError("the poll thread asked the PLC nothing: no polling figure");
    st.counters["requests"] = double(requests);
}
// polling: 0 paused, 1 polling, 2 nothing connected.
BENCHMARK(BM_ProcessCpu)->Arg(0)->Arg(1)->Arg(2)->ArgName("polling")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The window thread's work for one hand-over: the value field's text, the
// sixteen conditional recolourings and the labels.
void BM_PaintHandOver(benchmark::State& st) {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    NullSpeech speech;
    FormOptions options;
    options.dataDir = dir.path();
    options.dialogs = &dialogs;
    options.speech = &speech;
    TForm2 form(options);
    MonitorState& s = form.State();
    s.Plc1Mitsubishi = 1;
    s.Monitoring = 1;
    int value = 0;
    for (auto _ : st) {
        value = value == 0 ? 0xFFFF : 0;  // every bit changes
        form.ShowRowValue(3, value, value ? QStringLiteral("1111111111111111") : QStringLiteral("0000000000000000"));
    }
    if (form.BitButton[3][1]->fill() == MonitorState::ColorGrey && value) st.SkipWithError("bits not painted");
}
BENCHMARK(BM_PaintHandOver)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
