// Time from the close request to the window gone (closing, destruction, both
// files written), with the product's time-outs (2000 ms TCP, 1000 ms UDP):
//  - idle: connected, polling paused;
//  - polling a PLC that answers, over TCP and UDP;
//  - a silent PLC (the simulator's silent-after switch, as plcsim --silent-after)
//    while a pass waits for its reply over TCP and UDP, and while the poll
//    thread waits in a FINS/TCP reconnection.
//
// Run: build/bin/close_time_bench (it picks the offscreen platform itself unless one is named).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

enum class Maker { Mitsubishi, Omron };

struct Scenario {
    Maker maker;
    bool tcp;
    bool polling;
    std::optional<std::size_t> answered;  // requests answered before the PLC falls silent
};

void closeWindow(benchmark::State& st, const Scenario& sc) {
    for (auto _ : st) {
        morvek::plcsim::Simulator sim;
        sim.start();
        QTemporaryDir dir;
        RecordingDialogs dialogs;
        NullSpeech speech;
        FormOptions options;  // the product's time-outs
        options.dataDir = dir.path();
        options.dialogs = &dialogs;
        options.speech = &speech;
        auto form = std::make_unique<TForm2>(options);
        form->show();
        const auto ports = sim.ports();
        const bool omron = sc.maker == Maker::Omron;
        const int port = omron ? (sc.tcp ? ports.finsTcp : ports.finsUdp) : (sc.tcp ? ports.mcTcp : ports.mcUdp);
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(port));
        form->NODE->setText("20");
        form->TCP1->setIsChecked(sc.tcp);
        sim.setSilentAfter(sc.answered);
        (omron ? form->BO : form->BM)->click();
        if (!form->State().plc1HasMaker()) {
            st.SkipWithError("no connection");
            return;
        }
        const bool underWay = sc.answered
                                  ? QTest::qWaitFor([&] { return sim.requestCount() > *sc.answered; }, 3000)
                                  : QTest::qWaitFor([&] { return sim.requestCount() >= 20; }, 3000);
        if (!underWay) {
            st.SkipWithError("the poll thread did not start");
            return;
        }
        if (sc.answered) QTest::qWait(200);  // the pass now waits for a reply that never comes
        if (!sc.polling) {
            form->State().Monitoring = 0;
            QTest::qWait(50);
        }
        QElapsedTimer timer;
        timer.start();
        form->close();
        form.reset();
        st.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void registerAll() {
    const struct {
        const char* name;
        Scenario scenario;
    } all[] = {
        {"Close/idle_TCP", {Maker::Mitsubishi, true, false, std::nullopt}},
        {"Close/polling_TCP", {Maker::Mitsubishi, true, true, std::nullopt}},
        {"Close/polling_UDP", {Maker::Mitsubishi, false, true, std::nullopt}},
        {"Close/silent_PLC_TCP", {Maker::Mitsubishi, true, true, 3}},
        {"Close/silent_PLC_UDP", {Maker::Mitsubishi, false, true, 3}},
        {"Close/silent_PLC_FINS_TCP_reconnection", {Maker::Omron, true, true, 1}},
    };
    for (const auto& entry : all) {
        const Scenario sc = entry.scenario;
        benchmark::RegisterBenchmark(entry.name, [sc](benchmark::State& st) { closeWindow(st, sc); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
