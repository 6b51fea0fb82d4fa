// PLC1's cycle time beside PLC2, through the real window with the product's
// time-outs (2000 ms TCP, 1000 ms UDP): PLC1 Mitsubishi over MC/TCP on one
// simulator, PLC2 Omron over FINS/UDP on another, rows 1..8 on PLC1 and rows
// 9..16 switched to PLC2. PLC1's cycle is the time between two reads of its
// row 1, taken over a few seconds, with PLC2 answering and with PLC2 silent.
//
// Run: build/bin/two_plc_cycle_bench [seconds per case] (it picks the offscreen
// platform itself unless one is named). Prints each cycle time and their ratio.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::RequestKind;

struct Cycles {
    double plc1Ms = 0;  // mean time between two reads of PLC1's row 1
    double plc2Ms = 0;  // mean time between two requests to PLC2's row 9
    std::size_t plc1Cycles = 0;
};

std::size_t countReads(const morvek::plcsim::Simulator& sim, std::uint32_t head) {
    std::size_t n = 0;
    for (const auto& r : sim.requests())
        if ((r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead) && r.head == head) ++n;
    return n;
}

Cycles measure(morvek::plcsim::Simulator& mc, morvek::plcsim::Simulator& fins, int seconds) {
    QTest::qWait(1500);  // a settled state: the first cycles after a change are not counted
    mc.clearRequests();
    fins.clearRequests();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(seconds * 1000);
    const double elapsed = static_cast<double>(timer.elapsed());
    Cycles c;
    c.plc1Cycles = countReads(mc, 1);
    const std::size_t plc2 = countReads(fins, 9);
    c.plc1Ms = c.plc1Cycles ? elapsed / static_cast<double>(c.plc1Cycles) : 0;
    c.plc2Ms = plc2 ? elapsed / static_cast<double>(plc2) : 0;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    morvek::plcsim::Simulator mc, fins;
    mc.start();
    fins.start();
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    NullSpeech speech;
    FormOptions options;  // the product's time-outs
    options.dataDir = dir.path();
    options.dialogs = &dialogs;
    options.speech = &speech;
    auto form = std::make_unique<TForm2>(options);
    form->show();

    form->TIP->setText("127.0.0.1");
    form->TP->setText(QString::number(mc.ports().mcTcp));
    form->TCP1->setIsChecked(true);
    form->BM->click();
    form->TIP2->setText("127.0.0.1");
    form->TP2->setText(QString::number(fins.ports().finsUdp));
    form->NODE->setText("20");
    form->TCP2->setIsChecked(false);
    form->BO2->click();
    if (form->State().Plc1Mitsubishi != 1 || form->State().Plc2Omron != 1) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(dialogs.messages.join('|')));
        return 1;
    }
    for (int n = 1; n <= 8; ++n) form->TDB[n]->setText(QStringLiteral("D%1").arg(n));
    form->Switch1->setEnabled(true);  // as the PLC switch leaves it
    form->Switch1->click();
    for (int n = 9; n <= 16; ++n) form->TDB[n]->setText(QString::number(n));

    const Cycles answering = measure(mc, fins, seconds);
    fins.setSilent(true);
    const Cycles silent = measure(mc, fins, seconds);
    form->close();

    std::printf("scan time %d ms, %d s per case\n", form->State().ScanTimeMs.load(), seconds);
    std::printf("PLC2 answering: PLC1 cycle %.1f ms (%zu cycles), PLC2 row 9 every %.1f ms\n", answering.plc1Ms,
                answering.plc1Cycles, answering.plc2Ms);
    std::printf("PLC2 silent:    PLC1 cycle %.1f ms (%zu cycles), PLC2 row 9 every %.1f ms\n", silent.plc1Ms,
                silent.plc1Cycles, silent.plc2Ms);
    if (answering.plc1Ms > 0) std::printf("ratio silent/answering: %.2f\n", silent.plc1Ms / answering.plc1Ms);
    return 0;
}
