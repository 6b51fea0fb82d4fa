// A row's trend end to end: the panel polls the simulator with its demo
// ticker (D0 counts up), the operator presses and holds row 1's value, the
// trend window plots the ticking word, shows a bit output made meanwhile and
// exports its samples; polling never pauses for the hold.

// Mouse events take the platform's road through the panel's window, as a
// real press does.
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSet>

#include "app/text_file.h"
#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "trend/trend_plot.h"
#include "trend/trend_window.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

QSet<double> valuesOf(const QList<QPointF>& line) {
    QSet<double> ys;
    for (const QPointF& p : line) ys.insert(p.y());
    return ys;
}

morvek::plcsim::SimulatorOptions demo() {
    morvek::plcsim::SimulatorOptions options;
    options.demo = true;
    return options;
}

class TrendPlcsimTest : public FormFixture {
protected:
    QWidget* focused() const {
        QWidget* w = QApplication::focusWidget();
        return w && w->window() == form.get() ? w : form.get();
    }
    morvek::plcsim::Simulator sim{demo()};
};

TEST_F(TrendPlcsimTest, HoldRowOnesValueToWatchTheTickingWordAndABitOutputWhilePollingGoesOn) {
    sim.start();
    createForm(plcsimOptions());
    TForm2& f = showForm();
    MonitorState& s = f.State();

    // Connect Mitsubishi over TCP and fill the rows from D0.
    f.TIP->setText("127.0.0.1");
    f.TP->setText(QString::number(sim.ports().mcTcp));
    f.TCP1->setIsChecked(true);
    QTest::mouseClick(f.BM, Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    QTest::mouseClick(f.TDB0, Qt::LeftButton);
    f.TDB0->selectAll();
    QTest::keyClicks(focused(), "D0");
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(f.TDB[1]->text(), "D0");
    // The fastest scan time: a read follows each write at once.
    s.ScanTimeMs = 0;
    ASSERT_WAIT_EQ(f.BOK->fill(), C::ColorCyan, 3000);
    const QString before = f.TD[1]->text();
    ASSERT_WAIT_TRUE(f.TD[1]->text() != before, 3000);

    // Press and hold row 1's value: its trend opens, and polling goes on.
    const int selectedBefore = s.SelectedRow;
    QTest::mousePress(f.TD[1], Qt::LeftButton);
    ASSERT_WAIT_TRUE(f.trendWindowOf(1) != nullptr, 3000);
    QTest::mouseRelease(f.TD[1], Qt::LeftButton);
    TrendWindow* w = f.trendWindowOf(1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("トレンド D0"));
    EXPECT_EQ(f.BOK->fill(), C::ColorCyan);
    EXPECT_EQ(s.Monitoring, 1);
    EXPECT_EQ(s.SelectedRow, selectedBefore);
    EXPECT_FALSE(f.TD[1]->hasFocus());

    // It plots the ticking word: the line climbs through value after value.
    WAIT_TRUE(valuesOf(w->plot().word).size() >= 4, 5000);
    EXPECT_EQ(w->statusText(), QStringLiteral("監視中"));
    EXPECT_EQ(f.BOK->fill(), C::ColorCyan);

    // A bit output meanwhile: bit 15 of D0 (the counter never reaches it).
    QTest::mouseClick(f.BitButton[1][16], Qt::LeftButton);
    EXPECT_EQ(f.BitButton[1][16]->fill(), C::ColorPink);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(w->plot().writes.size(), 1, 3000);
    EXPECT_GE(w->plot().writes.at(0).y(), 0x8000);
    // The read-back shows bit 15 on in the strip, until the ticker overwrites it.
    WAIT_TRUE(valuesOf(w->plot().bits[15]).contains(15 + morvek::trend::kBitHigh), 3000);
    WAIT_EQ(f.BOK->fill(), C::ColorCyan, 3000);

    // The CSV holds the samples and the write.
    QTest::mouseClick(w->findChild<QPushButton*>("TrendCsv"), Qt::LeftButton);
    const QStringList files = QDir(dir.path()).entryList({"trend_D0_*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const auto lines = morvek::files::readLines(QDir(dir.path()).filePath(files[0]));
    ASSERT_TRUE(lines.has_value());
    QSet<QString> readValues;
    int writes = 0;
    for (const QString& line : *lines) {
        const QStringList cells = line.split(',');
        ASSERT_EQ(cells.size(), 8) << line.toStdString();
        if (cells[2] == "read") readValues.insert(cells[3]);
        if (cells[2] == "write" && cells[6].startsWith('1')) ++writes;
    }
    EXPECT_GE(readValues.size(), 4);
    EXPECT_EQ(writes, 1);

    // Polling never paused for the trend.
    EXPECT_EQ(f.BOK->fill(), C::ColorCyan);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

}  // namespace
