// Time from ENT to the PLC holding the new word, through the real window and
// its poll thread against the simulator on loopback, beside one bare exchange
// of a one-word read on the same transport:
//   EntToPlc/<transport>/bit   a bit output (the word is read, then written)
//   EntToPlc/<transport>/word  a word output (written as given)
//   BareExchange/<transport>   one MC read request and its reply, nothing else
// EntToPlc also reports "handler_us": the median time ENT's handler itself takes on the window thread.
// The goal for a bit output: one exchange for the read before the write, one
// for the write, plus 1 ms.
//
// Run: build/bin/output_bench (sets the offscreen platform itself).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>
#include <thread>

#include "comm/mc_frame.h"
#include "comm/poll_engine.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int kRow = 3;

// The window connected to the simulator as Mitsubishi, row 3 showing D100.
struct ConnectedWindow {
    explicit ConnectedWindow(bool tcp) {
        sim.start();
        FormOptions options;
        options.dataDir = dir.path();
        options.dialogs = &dialogs;
        options.speech = &speech;
        form = std::make_unique<TForm2>(options);
        form->show();
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(tcp ? sim.ports().mcTcp : sim.ports().mcUdp));
        form->TCP1->setIsChecked(tcp);
        form->BMClick(form->BM);
        form->TDB[kRow]->setText("D100");
        settle();
    }
    ~ConnectedWindow() {
        form->close();
        form.reset();
    }
    // Lets queued hand-overs reach the window, and the history file be
    // written, as between two presses of an operator.
    void settle() {
        const auto end = Clock::now() + Millis(120);
        while (Clock::now() < end) QCoreApplication::processEvents();
    }
    // The window thread keeps serving its events meanwhile, as in the
    // program: each pass asks it for the PLC2 row switches.
    bool waitForWord(std::uint16_t expected) {
        const auto end = Clock::now() + Millis(3000);
        while (sim.word("D100") != expected) {
            if (Clock::now() > end) return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    morvek::plcsim::Simulator sim;
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    NullSpeech speech;
    std::unique_ptr<TForm2> form;
};

void BM_EntToPlc(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    const bool bitOutput = st.range(1) == 1;
    ConnectedWindow w(tcp);
    TForm2& form = *w.form;
    MonitorState& s = form.State();
    if (!s.plc1HasMaker() || !w.dialogs.messages.isEmpty()) {
        st.SkipWithError("not connected");
        return;
    }
    if (bitOutput) form.ButtonClick(form.BitButton[kRow][1]);
    std::uint16_t expected = 0;
    std::vector<double> times;
    std::vector<double> handlerTimes;  // ENT's handler alone, on the window thread
    for (auto _ : st) {
        expected = expected == 0 ? 1 : 0;
        if (bitOutput && st.range(2) == 0) {
            s.Monitoring = 0;
            w.settle();
        }
        if (!bitOutput) {
            // Paused first, and a read under way let land, as when the operator enters the field.
            s.Monitoring = 0;
            w.settle();
            form.TD[kRow]->setText(QString::number(expected));
            s.RowPicked[kRow] = 1;
            s.SelectedRow = kRow;
            s.OutputArmed = 1;
        }
        const auto start = Clock::now();
        form.BOKClick(form.BOK);
        handlerTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!w.waitForWord(expected)) {
            st.SkipWithError("the PLC never held the word");
            break;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        st.SetIterationTime(times.back());
        // The read-back recolours the pick before the next ENT.
        w.settle();
    }
    // On a shared machine a few presses meet a busy processor: the median says what a press costs.
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        st.counters["median_us"] = 1e6 * times[times.size() / 2];
        st.counters["p90_us"] = 1e6 * times[times.size() * 9 / 10];
        std::sort(handlerTimes.begin(), handlerTimes.end());
        st.counters["handler_us"] = 1e6 * handlerTimes[handlerTimes.size() / 2];
    }
}
BENCHMARK(BM_EntToPlc)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({"tcp", "bit", "polling"})
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

class NullWindow : public morvek::poll::PollWindow {
public:
    void reportConnectionLost(int) override {}
    void showRowValue(int, int, const QString&) override {}
    void paintBok(std::uint32_t) override {}
    void setBokCaption(const QString&) override {}
    void markValueField(int) override {}
    void paintDeviceField(int, std::uint32_t) override {}
};

// The poll pass alone, on the calling thread: one write pass of a bit output
// (read, then write) or of a word output, without the window.
void BM_WritePass(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    const bool bitOutput = st.range(1) == 1;
    morvek::plcsim::Simulator sim;
    sim.start();
    MonitorState s;
    NullWindow window;
    {
        std::lock_guard guard(s.lock);
        for (int n = 1; n <= RowCount; ++n) {
            s.RowDevice[n] = QStringLiteral("D%1").arg(100 + n);
            s.RowValue[n] = "0";
        }
    }
    morvek::comm::LinkIdentity id;
    id.host = "127.0.0.1";
    id.port = tcp ? sim.ports().mcTcp : sim.ports().mcUdp;
    id.tcp = tcp;
    id.maker = morvek::comm::Maker::Mitsubishi;
    s.Link1.setIdentity(id);
    s.Plc1Mitsubishi = 1;
    s.Link1.reopenRequested = 1;
    s.ScanTimeMs = 0;
    s.Monitoring = 1;
    morvek::poll::PollTimings timings;
    timings.settle = Millis(0);
    morvek::poll::PollEngine engine(s, window, timings);
    for (int i = 0; i < 4; ++i) engine.runPass();
    std::uint16_t value = 0;
    for (auto _ : st) {
        value ^= 1;
        {
            std::lock_guard guard(s.lock);
            s.WriteDeviceCode = "A8";
            s.WriteDeviceNumber = "103";
            s.WriteHex1 = s.WriteHex2 = s.WriteHex3 = value ? "0100" : "0000";
        }
        s.WriteBitNumber = bitOutput ? 1 : 0;
        s.WriteBitOn = value;
        s.WriteRow = 3;
        s.WordWritePending = 1;
        engine.runPass();
    }
    if (sim.word("D103") != value) st.SkipWithError("not written");
}
BENCHMARK(BM_WritePass)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"tcp", "bit"})->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareExchange(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    morvek::plcsim::Simulator sim;
    sim.start();
    const auto request = *morvek::comm::buildMcReadRequest(morvek::comm::McMaker::Mitsubishi, "D100");
    if (tcp) {
        morvek::comm::TcpClient client;
        if (client.connect("127.0.0.1", sim.ports().mcTcp, Millis(1000)) != morvek::comm::IoStatus::Ok) {
            st.SkipWithError("no connection");
            return;
        }
        for (auto _ : st) {
            client.write(request);
            benchmark::DoNotOptimize(client.readExact(13, Millis(1000)));
        }
    } else {
        morvek::comm::UdpClient client(50, Millis(1000));
        client.open();
        for (auto _ : st) {
            client.send("127.0.0.1", sim.ports().mcUdp, request);
            benchmark::DoNotOptimize(client.receive());
        }
    }
}
BENCHMARK(BM_BareExchange)->Arg(0)->Arg(1)->ArgName("tcp")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
