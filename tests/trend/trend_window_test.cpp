// The trend window on the real panel: opened by press and hold on a value
// field (a click stays a click) and by Shift+F7, one per row, several at once;
// it follows hand-overs, writes and a device change, zooms, and exports.

// Mouse events take the platform's road through the panel's window, as a real
// press does, not straight to the widget.
#define QTEST_QPA_MOUSE_HANDLING

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>

#include "app/text_file.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "trend/trend_plot.h"
#include "trend/trend_window.h"
#include "trend/value_field_hold.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::trend;
using C = MonitorState;

QList<double> valuesOf(const QList<QPointF>& line) {
    QList<double> ys;
    for (const QPointF& p : line) ys.append(p.y());
    return ys;
}

class TrendWindowTest : public FormFixture {
protected:
    // A panel with a maker chosen and polling on, its rows enabled, row 1 on D100.
    TForm2& livePanel() {
        TForm2& f = showForm();
        MonitorState& s = f.State();
        s.Plc1Mitsubishi = 1;
        f.EnableRowFields();
        f.TDB[1]->setText("D100");
        f.TDB[2]->setText("D101");
        s.Monitoring = 1;
        return f;
    }
    QStringList filesLike(const QString& pattern) const {
        return QDir(dir.path()).entryList({pattern}, QDir::Files);
    }
    void clickButton(TrendWindow* w, const QString& name) {
        auto* b = w->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(TrendWindowTest, PressAndHoldOpensTheTrendWithoutAClickAndAShortPressStaysAClick) {
    TForm2& f = livePanel();
    MonitorState& s = f.State();
    QWidget* focusBefore = QApplication::focusWidget();

    QTest::mousePress(f.TD[1], Qt::LeftButton);
    ASSERT_WAIT_TRUE(f.trendWindowOf(1) != nullptr, 3000);
    QTest::mouseRelease(f.TD[1], Qt::LeftButton);
    TrendWindow* w = f.trendWindowOf(1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("トレンド D100"));
    EXPECT_TRUE(w->isVisible());
    // No click reached the field: polling goes on, the panel's focus stays
    // where it was (the trend comes to the front and hands keys to the panel).
    EXPECT_EQ(s.Monitoring, 1);
    EXPECT_EQ(f.focusWidget(), focusBefore);
    EXPECT_FALSE(f.TD[1]->hasFocus());

    // A short press on row 2's value is the click it always was: the row is
    // selected (which pauses polling) and the field has the focus; no trend.
    QTest::mouseClick(f.TD[2], Qt::LeftButton);
    EXPECT_TRUE(f.TD[2]->hasFocus());
    EXPECT_EQ(s.SelectedRow, 2);
    EXPECT_EQ(s.Monitoring, 0);
    EXPECT_EQ(f.trendWindowOf(2), nullptr);

    // A press that moves away (selecting text) is handed on at once: no trend.
    const QPoint start = f.TD[3]->rect().center();
    QTest::mousePress(f.TD[3], Qt::LeftButton, {}, start);
    QTest::mouseMove(f.TD[3], start + QPoint(-20, 0));
    EXPECT_TRUE(f.TD[3]->hasFocus());
    QTest::qWait(int(ValueFieldHold::kHoldTime.count()) + 200);
    QTest::mouseRelease(f.TD[3], Qt::LeftButton, {}, start + QPoint(-20, 0));
    EXPECT_EQ(f.trendWindowOf(3), nullptr);
    EXPECT_EQ(s.SelectedRow, 3);
}

TEST_F(TrendWindowTest, ShiftF7OpensTheSelectedRowsTrendOncePerRowAndSeveralAtOnce) {
    TForm2& f = livePanel();
    MonitorState& s = f.State();
    auto shiftF7 = [&] {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
        QTest::keyClick(target, Qt::Key_F7, Qt::ShiftModifier);
    };
    shiftF7();
    TrendWindow* first = f.trendWindowOf(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("トレンド D100"));
    shiftF7();
    EXPECT_EQ(f.trendWindowOf(1), first);
    EXPECT_EQ(f.findChildren<TrendWindow*>().size(), 1);

    s.SelectedRow = 2;
    shiftF7();
    ASSERT_NE(f.trendWindowOf(2), nullptr);
    EXPECT_EQ(f.trendWindowOf(2)->windowTitle(), QStringLiteral("トレンド D101"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(f.findChildren<TrendWindow*>().size(), 2);

    // In the settings panel Shift+F7 keeps its own meaning.
    s.SetupMode = 1;
    s.SelectedRow = 3;
    shiftF7();
    EXPECT_EQ(f.trendWindowOf(3), nullptr);
    s.SetupMode = 0;

    // A closed window is opened anew.
    first->close();
    WAIT_TRUE(f.trendWindowOf(1) == nullptr, 2000);
    f.OpenTrendWindow(1);
    EXPECT_NE(f.trendWindowOf(1), nullptr);
}

TEST_F(TrendWindowTest, FollowsHandOversWritesAndADeviceChange) {
    TForm2& f = livePanel();
    MonitorState& s = f.State();
    f.ShowRowValue(1, 5, "0000000000000101");
    f.OpenTrendWindow(1);
    TrendWindow* w = f.trendWindowOf(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(valuesOf(w->plot().word).contains(5));
    EXPECT_EQ(w->statusText(), QStringLiteral("監視中"));

    f.ShowRowValue(1, 9, "0000000000001001");
    f.recordTrendWrite(1, 9, 0x8009);
    WAIT_TRUE(valuesOf(w->plot().word).contains(9), 2000);
    WAIT_EQ(w->plot().writes.size(), 1, 2000);
    EXPECT_EQ(w->plot().writes.at(0).y(), 0x8009);
    // Bit 3 of 9 is on in the strip: its line reaches its high level.
    EXPECT_TRUE(valuesOf(w->plot().bits[3]).contains(3 + kBitHigh));
    EXPECT_FALSE(valuesOf(w->plot().bits[1]).contains(1 + kBitHigh));

    // Polling stops: the window says so.
    s.Monitoring = 0;
    WAIT_EQ(w->statusText(), QStringLiteral("更新停止"), 2000);
    s.Monitoring = 1;

    // The operator types another device into the row: a new trend under the new title.
    QTest::mouseClick(f.TDB[1], Qt::LeftButton);
    ASSERT_TRUE(f.TDB[1]->hasFocus());
    f.TDB[1]->selectAll();
    QTest::keyClicks(f.TDB[1], "D200");
    QTest::keyClick(f.TDB[1], Qt::Key_Right);
    ASSERT_FALSE(f.TDB[1]->hasFocus());
    WAIT_EQ(w->windowTitle(), QStringLiteral("トレンド D200"), 2000);
    EXPECT_EQ(f.trendRecorder().sourceOf(1).device, QStringLiteral("D200"));
    EXPECT_EQ(w->plot().writes.size(), 0);
    // A read of D100 still on its way is no part of D200's trend; D200's first read is.
    f.ShowRowValue(1, 77, "0000000001001101");
    s.RowValueUnread[1] = 0;  // the poll thread has read D200
    f.ShowRowValue(1, 78, "0000000001001110");
    WAIT_TRUE(valuesOf(w->plot().word).contains(78), 2000);
    EXPECT_FALSE(valuesOf(w->plot().word).contains(77));
    EXPECT_FALSE(valuesOf(w->plot().word).contains(9));
}

TEST_F(TrendWindowTest, ZoomReachesOlderValuesAndExportsWriteCsvAndPngUntilTheFolderGoes) {
    TForm2& f = livePanel();
    const TrendSource source = f.trendSourceOf(1);
    const TimePoint now = Clock::now();
    f.trendRecorder().recordValue(1, source, now - std::chrono::minutes(3), 111);
    f.trendRecorder().recordValue(1, source, now - std::chrono::seconds(10), 222);
    f.OpenTrendWindow(1);
    TrendWindow* w = f.trendWindowOf(1);
    ASSERT_NE(w, nullptr);
    const double threeMinutesAgo = double(f.trendRecorder().wallMs(TrendRecorder::toMs(now - std::chrono::minutes(3))));

    // One minute: 111 is in force at the left edge, its change lies outside.
    EXPECT_EQ(w->spanMinutes(), 1);
    ASSERT_FALSE(w->plot().word.isEmpty());
    EXPECT_GT(w->plot().word.at(0).x(), threeMinutesAgo + 60'000);
    clickButton(w, "TrendSpan5");
    EXPECT_EQ(w->spanMinutes(), 5);
    EXPECT_EQ(w->plot().word.at(0).x(), threeMinutesAgo);

    clickButton(w, "TrendCsv");
    const QStringList csv = filesLike("trend_D100_*.csv");
    ASSERT_EQ(csv.size(), 1) << csv.join(',').toStdString();
    const auto lines = morvek::files::readLines(QDir(dir.path()).filePath(csv[0]));
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 3) << lines->join('|').toStdString();
    EXPECT_EQ(lines->at(0), "time,device,kind,value,min,max,bits,old");
    EXPECT_TRUE(lines->at(1).contains(",D100,read,111,")) << lines->at(1).toStdString();
    EXPECT_TRUE(lines->at(2).contains(",D100,read,222,")) << lines->at(2).toStdString();

    clickButton(w, "TrendPng");
    const QStringList png = filesLike("trend_D100_*.png");
    ASSERT_EQ(png.size(), 1);
    const QImage image(QDir(dir.path()).filePath(png[0]));
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    EXPECT_TRUE(w->savedText().contains(png[0])) << w->savedText().toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // The data folder goes away: the export says it failed, and the line
    // no longer tells of the earlier success.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    clickButton(w, "TrendCsv");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("CSVを保存できませんでした")));
    EXPECT_TRUE(w->savedText().isEmpty()) << w->savedText().toStdString();
}

TEST_F(TrendWindowTest, AnExportThatCannotBeWrittenIsReportedNotClaimed) {
    // The data folder is a file: nothing can be written into it.
    const QString notAFolder = path("plain-file");
    writeFile("plain-file", "x");
    FormOptions options = formOptions();
    options.dataDir = notAFolder;
    createForm(options);
    TForm2& f = showForm();
    dialogs.messages.clear();
    f.TDB[1]->setText("D100");
    f.OpenTrendWindow(1);
    TrendWindow* w = f.trendWindowOf(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->exportCsv().isEmpty());
    EXPECT_TRUE(w->exportPng().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("CSVを保存できませんでした")));
    EXPECT_TRUE(dialogs.messages[1].startsWith(QStringLiteral("PNGを保存できませんでした")));
}

}  // namespace
