// PLC1's cycle time beside PLC2, through the real window with the product's
// time-outs (2000 ms TCP, 1000 ms UDP): PLC1 Mitsubishi over MC/TCP on one
// simulator, PLC2 Omron over FINS/UDP on another, rows 1..8 on PLC1 and rows
// 9..16 switched to PLC2. A link's cycle is the time between two reads of its
// first row, whether the row is read in a snapshot (MC random read, FINS
// multiple read) or alone; taken over a few seconds, with PLC2 answering and
// with PLC2 silent.
//
// Run: build/bin/two_plc_cycle_bench [seconds per case] (it picks the offscreen
// platform itself unless one is named). Prints each cycle time with the reads
// it counted and their ratio; exits 1 with a message, printing no figure, when
// a case counted no read of a row it times.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::RequestKind;

// The reads of one row a link made: in snapshots, and alone.
struct RowReads {
    std::size_t snapshot = 0;
    std::size_t single = 0;
    std::size_t total() const { return snapshot + single; }
};

struct Cycles {
    RowReads plc1;  // of PLC1's row 1 (D1)
    RowReads plc2;  // of PLC2's row 9 (CIO 9)
    double elapsedMs = 0;
    double plc1CycleMs() const { return elapsedMs / static_cast<double>(plc1.total()); }
};

RowReads countReads(const morvek::plcsim::Simulator& sim, std::uint32_t head) {
    RowReads n;
    for (const auto& r : sim.requests()) {
        if (r.kind == RequestKind::McRandomRead || r.kind == RequestKind::FinsMultiRead) {
            if (std::any_of(r.items.begin(), r.items.end(), [&](const auto& item) { return item.head == head; }))
                ++n.snapshot;
        } else if ((r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead) && r.head == head) {
            ++n.single;
        }
    }
    return n;
}

Cycles measure(morvek::plcsim::Simulator& mc, morvek::plcsim::Simulator& fins, int seconds) {
    QTest::qWait(1500);  // a settled state: the first cycles after a change are not counted
    mc.clearRequests();
    fins.clearRequests();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(seconds * 1000);
    Cycles c;
    c.elapsedMs = static_cast<double>(timer.elapsed());
    c.plc1 = countReads(mc, 1);
    c.plc2 = countReads(fins, 9);
    return c;
}

// "PLC1 cycle 5.3 ms (940 reads: 940 in snapshots, 0 alone)"; false, with a message instead of a
// figure, when there is no read to time.
bool printCycle(const char* link, const RowReads& reads, double elapsedMs) {
    if (reads.total() == 0) {
        std::printf("%s: no read of its row counted (0 in snapshots, 0 alone): no cycle to report\n", link);
        return false;
    }
    std::printf("%s cycle %.1f ms (%zu reads: %zu in snapshots, %zu alone)\n", link,
                elapsedMs / static_cast<double>(reads.total()), reads.total(), reads.snapshot, reads.single);
    return true;
}

bool printCase(const char* name, const Cycles& c) {
    std::printf("%s\n", name);
    const bool plc1 = printCycle("  PLC1 row 1", c.plc1, c.elapsedMs);
    const bool plc2 = printCycle("  PLC2 row 9", c.plc2, c.elapsedMs);
    return plc1 && plc2;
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
    const bool answeringCounted = printCase("PLC2 answering:", answering);
    const bool silentCounted = printCase("PLC2 silent:", silent);
    if (!answeringCounted || !silentCounted) {
        std::fprintf(stderr, "two_plc_cycle_bench: a case counted no reads of a row it times; no ratio\n");
        return 1;
    }
    std::printf("PLC1 cycle ratio silent/answering: %.2f\n", silent.plc1CycleMs() / answering.plc1CycleMs());
    return 0;
}
