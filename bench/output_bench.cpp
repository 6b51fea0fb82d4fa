// Time from ENT to the PLC holding the new word, through the real window and
// its poll thread against the simulator on loopback, beside one bare exchange
// of a one-word read on the same transport:
//   EntToPlc/<transport>/bit   a bit output (the word is read, then written)
//   EntToPlc/<transport>/word  a word output (the word it replaces is read, then it is written)
//   BareExchange/<transport>   one MC read request and its reply, nothing else
//   EntAndCycleBesideTrends    ENT to the PLC and the poll cycle with four trend windows open
//                              beside none, interleaved
// EntToPlc also reports "handler_us": the median time ENT's handler itself takes on the window thread.
//   EntOverWritePass/<transport>/<bit|word>  ENT to the PLC beside a bare write pass, interleaved
//                              in one run: their difference (goal <= 100 µs) and ratio
// The goal for a bit output: one exchange for the read before the write, one
// for the write, plus 1 ms.
//
// Run: build/bin/output_bench (sets the offscreen platform itself).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#include <thread>

#include "interleave.h"

#include "comm/mc_frame.h"
#include "comm/poll_engine.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"
#include "trend/trend_window.h"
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
    // PLC1 connected with nothing said: the benchmark has something to measure.
    bool connected() const { return form->State().plc1HasMaker() && dialogs.messages.isEmpty(); }
    // A word typed into the row's value field after entering it, for ENT to enter and write.
    void typeWord(std::uint16_t word) {
        form->valueEdit_ = {kRow, form->TD[kRow]->text()};
        form->TD[kRow]->setText(QString::number(word));
        form->State().SelectedRow = kRow;
    }
    ~ConnectedWindow() {
        form->close();
        form.reset();
    }
    // Lets queued hand-overs reach the window, and the history file be
    // written, as between two presses of an operator.
    void settle(Millis time = Millis(120)) {
        const auto end = Clock::now() + time;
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
    if (!w.connected()) {
        st.SkipWithError("not connected");
        return;
    }
    std::uint16_t expected = 0;
    std::vector<double> times;
    std::vector<double> handlerTimes;  // ENT's handler alone, on the window thread
    for (auto _ : st) {
        expected = expected == 0 ? 1 : 0;
        if (bitOutput) {
            // ENT spends the pick: bit 1 is picked again for each output
            // (off: switched on; on: switched off). The pick pauses polling;
            // "polling" lets it run again, so ENT meets a pass under way.
            form.ButtonClick(form.BitButton[kRow][1]);
            if (st.range(2) == 0) w.settle();
            else s.Monitoring = 1;
        }
        if (!bitOutput) {
            // Paused first, and a read under way let land, as when the
            // operator enters the field; then the word typed, for ENT to
            // record and write.
            s.Monitoring = 0;
            w.settle();
            w.typeWord(expected);
        }
        const auto start = Clock::now();
        form.BOKClick(form.BOK);
        handlerTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!w.waitForWord(expected) || w.sim.lastWriteAt() < start) {
            st.SkipWithError("the PLC never held the word");
            break;
        }
        // The moment the simulator carried out the write, not the moment this
        // thread noticed: it may be drawing the window meanwhile.
        times.push_back(std::chrono::duration<double>(w.sim.lastWriteAt() - start).count());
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

// The rows whose trends are open in the "with" half, each a word the PLC changes at every read.
constexpr int kTrendRows[] = {1, 2, 4, 5};

std::size_t snapshotReads(const morvek::plcsim::Simulator& sim) {
    std::size_t n = 0;
    for (const auto& r : sim.requests())
        if (r.kind == morvek::plcsim::RequestKind::McRandomRead) ++n;
    return n;
}

// What an operator's ENT and the poll thread cost with four trend windows open beside none, each
// of ten minutes of a word that changes at every read (every window redraws at each of its ten
// repaints a second: the most a trend can cost). The halves alternate (with, without; then
// without, with) and each pair of halves gives one ratio "with / without" per figure: the median
// ENT to the PLC of a bit output while polling, and the poll cycle (the half's time over the
// snapshot reads the simulator counted). Ratios at or below 1.10 meet the goal.
// trend_windows:0 opens none in either half: the method's own floor, which should come out at 1.0.
void BM_EntAndCycleBesideTrends(benchmark::State& st) {
    const int windows = static_cast<int>(st.range(0));
    ConnectedWindow w(true);
    TForm2& form = *w.form;
    if (!w.connected()) {
        st.SkipWithError("not connected");
        return;
    }
    for (std::size_t i = 0; i < std::size(kTrendRows); ++i)
        form.TDB[kTrendRows[i]]->setText(QStringLiteral("D%1").arg(i));
    // Ten minutes of history behind each trend, once the rows are read (a row not yet read takes none).
    for (int i = 0; i < 30; ++i) w.settle();
    for (int row : kTrendRows)
        if (form.State().RowValueUnread[row] != 0) {
            st.SkipWithError("a trend row was never read");
            return;
        }
    const auto now = Clock::now();
    for (int row : kTrendRows)
        for (int ms = 0; ms < 12 * 60'000; ms += 10)
            form.recordTrendValue(row, (ms / 10 * 37) & 0xFFFF, now - std::chrono::minutes(12) + Millis(ms));
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (std::uint16_t v = 0; !stop; ++v) {
            for (std::size_t i = 0; i < std::size(kTrendRows); ++i)
                w.sim.setWord("D" + std::to_string(i), static_cast<std::uint16_t>(v * 37 + i));
            std::this_thread::sleep_for(Millis(1));
        }
    });
    auto openTrends = [&](bool open) {
        for (int row : kTrendRows) {
            if (open && windows > 0) {
                form.OpenTrendWindow(row);
                if (TrendWindow* t = form.trendWindowOf(row))
                    if (auto* ten = t->findChild<QPushButton*>(QStringLiteral("TrendSpan10"))) ten->click();
            } else if (TrendWindow* t = form.trendWindowOf(row)) {
                t->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.settle();
        w.settle();
    };
    constexpr int kPairs = 16;
    constexpr int kPresses = 40;
    struct Half {
        double entMedianUs = 0;
        double cycleMs = 0;
    };
    // One half: ten ENT presses of a bit output while polling, the read-back let land after each.
    bool failed = false;
    std::uint16_t expected = 0;
    int redraws = 0;  // the trend windows' full redraws in the halves with them
    auto trendRedraws = [&] {
        int n = 0;
        for (int row : kTrendRows)
            if (TrendWindow* t = form.trendWindowOf(row)) n += t->redrawCount();
        return n;
    };
    std::vector<double> pooled[2];  // every press's time: [0] with the trends, [1] without
    auto half = [&](bool with) -> Half {
        std::vector<double> times;
        const int redrawsBefore = trendRedraws();
        w.sim.clearRequests();
        const auto start = Clock::now();
        for (int i = 0; i < kPresses && !failed; ++i) {
            expected = expected == 0 ? 1 : 0;
            // ENT spends the pick: bit 1 is picked again for each press, and
            // polling goes on (the pick alone would pause it).
            form.ButtonClick(form.BitButton[kRow][1]);
            form.State().Monitoring = 1;
            const auto pressed = Clock::now();
            form.BOKClick(form.BOK);
            if (!w.waitForWord(expected) || w.sim.lastWriteAt() < pressed) {
                failed = true;
                break;
            }
            // To the moment the simulator carried the write out: this thread
            // may be drawing the trends when the word lands.
            times.push_back(std::chrono::duration<double>(w.sim.lastWriteAt() - pressed).count());
            // The read-back lands within a poll cycle or two.
            w.settle(Millis(50));
        }
        pooled[with ? 0 : 1].insert(pooled[with ? 0 : 1].end(), times.begin(), times.end());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::size_t reads = snapshotReads(w.sim);
        redraws += trendRedraws() - redrawsBefore;
        Half h;
        if (times.empty() || reads == 0) {
            failed = true;
            return h;
        }
        std::sort(times.begin(), times.end());
        h.entMedianUs = 1e6 * times[times.size() / 2];
        h.cycleMs = 1e3 * seconds / double(reads);
        return h;
    };
    std::vector<double> entRatios, cycleRatios;
    Half withSum, withoutSum;
    for (auto _ : st) {
        for (int pair = 0; pair < kPairs && !failed; ++pair) {
            Half halves[2];  // [0] with the trends, [1] without
            for (int h = 0; h < 2 && !failed; ++h) {
                const bool with = (pair + h) % 2 == 0;
                openTrends(with);
                halves[with ? 0 : 1] = half(with);
            }
            if (failed) break;
            entRatios.push_back(halves[0].entMedianUs / halves[1].entMedianUs);
            cycleRatios.push_back(halves[0].cycleMs / halves[1].cycleMs);
            withSum.entMedianUs += halves[0].entMedianUs;
            withSum.cycleMs += halves[0].cycleMs;
            withoutSum.entMedianUs += halves[1].entMedianUs;
            withoutSum.cycleMs += halves[1].cycleMs;
        }
    }
    stop = true;
    changer.join();
    openTrends(false);
    if (failed || entRatios.empty()) {
        st.SkipWithError("a half counted no ENT reaching the PLC or no snapshot read: no figure");
        return;
    }
    if (windows > 0 && redraws == 0) {
        st.SkipWithError("the trend windows never redrew: they cost nothing to compare");
        return;
    }
    const auto ent = morvek::bench::summarise(entRatios);
    const auto cycle = morvek::bench::summarise(cycleRatios);
    const double pairs = double(entRatios.size());
    // Beside the ratio of each pair's medians: the median of every press with the trends over that of
    // every press without (both interleaved alike), steadier where a half's median is noisy.
    for (auto& times : pooled) std::sort(times.begin(), times.end());
    st.counters["ent_pooled_ratio"] = pooled[0][pooled[0].size() / 2] / pooled[1][pooled[1].size() / 2];
    st.counters["ent_ratio"] = ent.median;
    st.counters["ent_q1"] = ent.q1;
    st.counters["ent_q3"] = ent.q3;
    st.counters["cycle_ratio"] = cycle.median;
    st.counters["cycle_q1"] = cycle.q1;
    st.counters["cycle_q3"] = cycle.q3;
    st.counters["ent_with_us"] = withSum.entMedianUs / pairs;
    st.counters["ent_without_us"] = withoutSum.entMedianUs / pairs;
    st.counters["cycle_with_ms"] = withSum.cycleMs / pairs;
    st.counters["cycle_without_ms"] = withoutSum.cycleMs / pairs;
    st.counters["trend_redraws"] = redraws;
}
BENCHMARK(BM_EntAndCycleBesideTrends)->Arg(4)->Arg(0)->ArgName("trend_windows")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

class NullWindow : public morvek::poll::PollWindow {
public:
    void reportConnectionLost(int) override {}
    void showRowValue(int, int, const QString&) override {}
    void paintBok(std::uint32_t) override {}
    void setBokCaption(const QString&) override {}
    void markValueField(int) override {}
    void paintDeviceField(int, std::uint32_t) override {}
};

// A poll engine of its own on the calling thread, without the window, its
// link connected to `sim` as Mitsubishi: each writeOnce() queues row 3's D103
// as ENT queues it (bit 1 set or cleared, or the word 0/1 in turn) and runs
// the pass that reads the word and writes it.
struct BareWriteEngine {
    BareWriteEngine(const morvek::plcsim::Simulator& sim, bool tcp, bool bitOutput) : bitOutput(bitOutput) {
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
        engine = std::make_unique<morvek::poll::PollEngine>(s, window, timings);
        for (int i = 0; i < 4; ++i) engine->runPass();
        request.plc = 1;
        request.link = morvek::out::LinkId{"127.0.0.1", id.port, tcp, morvek::comm::Maker::Mitsubishi};
        request.row = 3;
        request.deviceText = "D103";
        request.device = morvek::out::DeviceRef{morvek::out::DeviceRef::Family::Mc, 0xA8, 103};
        request.origin = bitOutput ? morvek::out::Origin::Bit : morvek::out::Origin::Word;
    }
    void writeOnce() {
        value ^= 1;
        ++request.id;
        request.bit = bitOutput ? 1 : 0;
        request.on = value != 0;
        request.word = value;
        s.Writes.push(request);
        engine->runPass();
    }

    const bool bitOutput;
    MonitorState s;
    NullWindow window;
    std::unique_ptr<morvek::poll::PollEngine> engine;
    morvek::out::WriteRequest request;
    std::uint16_t value = 0;  // the word D103 holds after the last writeOnce()
};

// The poll pass alone, on the calling thread: one write pass of a bit output
// or of a word output (each reads the word, then writes), without the window.
void BM_WritePass(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    const bool bitOutput = st.range(1) == 1;
    morvek::plcsim::Simulator sim;
    sim.start();
    BareWriteEngine bare(sim, tcp, bitOutput);
    for (auto _ : st) bare.writeOnce();
    if (sim.word("D103") != bare.value) st.SkipWithError("not written");
}
BENCHMARK(BM_WritePass)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"tcp", "bit"})->UseRealTime()->Unit(benchmark::kMicrosecond);

// ENT to the PLC beside the write pass alone, in one run: each round picks
// bit 1 of row 3 (polling pauses), times five bare write passes of another
// engine on the same simulator and transport (D103), then ENT's bit output
// (or a typed word) on D100 to the moment the simulator carried it out.
// Both are timed to the moment the simulator carried the write out. Reports
// the medians of the rounds' ENT time, pass time, their difference (goal: at
// most 100 µs) and their ratio. A round whose write never landed
// ends the run without figures.
void BM_EntOverWritePass(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    const bool bitOutput = st.range(1) == 1;
    ConnectedWindow w(tcp);
    TForm2& form = *w.form;
    MonitorState& s = form.State();
    if (!w.connected()) {
        st.SkipWithError("not connected");
        return;
    }
    // The bare engine: its own record and link, the window's simulator.
    BareWriteEngine bare(w.sim, tcp, bitOutput);
    const auto timedPasses = [&] {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            bare.writeOnce();
            // To the moment the simulator carried the write out, as ENT's time is taken.
            times.push_back(std::chrono::duration<double>(w.sim.lastWriteAt() - start).count());
        }
        std::sort(times.begin(), times.end());
        return w.sim.word("D103") == bare.value && times.front() > 0 ? times[times.size() / 2] : -1.0;
    };

    std::vector<double> ents, passes, differences, ratios;
    std::uint16_t expected = 0;
    bool failed = false;
    for (auto _ : st) {
        for (int round = 0; round < 60 && !failed; ++round) {
            expected = expected == 0 ? 1 : 0;
            if (bitOutput) {
                form.ButtonClick(form.BitButton[kRow][1]);
            } else {
                s.Monitoring = 0;
                w.typeWord(expected);
            }
            w.settle();
            const double pass = timedPasses();
            const auto start = Clock::now();
            form.BOKClick(form.BOK);
            if (pass < 0 || !w.waitForWord(expected) || w.sim.lastWriteAt() < start) {
                failed = true;
                break;
            }
            const double ent = std::chrono::duration<double>(w.sim.lastWriteAt() - start).count();
            ents.push_back(ent);
            passes.push_back(pass);
            differences.push_back(ent - pass);
            ratios.push_back(ent / pass);
            w.settle();
        }
    }
    if (failed || ents.empty()) {
        st.SkipWithError("a round's write never reached the PLC: no figure");
        return;
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    st.counters["ent_us"] = 1e6 * median(ents);
    st.counters["pass_us"] = 1e6 * median(passes);
    st.counters["over_pass_us"] = 1e6 * median(differences);
    st.counters["ratio"] = median(ratios);
    st.counters["rounds"] = double(ents.size());
}
BENCHMARK(BM_EntOverWritePass)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"tcp", "bit"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BareExchange(benchmark::State& st) {
    const bool tcp = st.range(0) == 1;
    morvek::plcsim::Simulator sim;
    sim.start();
    const auto request = *morvek::comm::buildMcReadRequest(morvek::comm::McMaker::Mitsubishi, "D100");
    bool answered = true;
    if (tcp) {
        morvek::comm::TcpClient client;
        if (client.connect("127.0.0.1", sim.ports().mcTcp, Millis(1000)) != morvek::comm::IoStatus::Ok) {
            st.SkipWithError("no connection");
            return;
        }
        for (auto _ : st) {
            client.write(request);
            answered &= client.readExact(13, Millis(1000)).bytes.size() == 13;
        }
    } else {
        morvek::comm::UdpClient client(50, Millis(1000));
        client.open();
        for (auto _ : st) {
            client.send("127.0.0.1", sim.ports().mcUdp, request);
            answered &= client.receive().bytes.size() == 13;
        }
    }
    // A time-out is no exchange: no time per exchange from it.
    if (!answered) st.SkipWithError("a reply was missing");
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
