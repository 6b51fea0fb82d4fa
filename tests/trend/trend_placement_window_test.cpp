// Where the trend window opens on screens of several sizes, with no window
// manager (no frames, nothing moves a window but the program): never over ENT,
// CR, STOP, the arrow, step and page keys or the keypad; beside the panel where
// the screen has room, else over the bit grid's left part only. Its own
// "閉じる" closes it, and a second hold on a row brings that row's window to
// the front.

#define QTEST_QPA_MOUSE_HANDLING

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>

#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "trend/trend_window.h"
#include "ui/widgets.h"

namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

class TrendPlacementTest : public FormFixture {
protected:
    // A panel on the named screen's top-left corner, as a kiosk shows it, with a
    // maker chosen, polling on and rows D100.. .
    TForm2& panelOn(const QString& screenName) {
        QScreen* screen = screenNamed(screenName);
        EXPECT_NE(screen, nullptr) << screenName.toStdString();
        createForm();
        form->move(screen->geometry().topLeft());
        TForm2& f = showForm();
        EXPECT_EQ(f.screen(), screen);
        MonitorState& s = f.State();
        s.Plc1Mitsubishi = 1;
        f.EnableRowFields();
        for (int n = 1; n <= 16; ++n) f.TDB[n]->setText(QStringLiteral("D%1").arg(99 + n));
        s.Monitoring = 1;
        return f;
    }
    void shiftF7() {
        QTest::keyClick(target(), Qt::Key_F7, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
    // Press and hold a value field until the row's trend window is in front.
    void hold(int row) {
        QTest::mousePress(form->TD[row], Qt::LeftButton);
        (void)QTest::qWaitFor(
            [&] { return form->trendWindowOf(row) && QApplication::activeWindow() == form->trendWindowOf(row); }, 3000);
        QTest::mouseRelease(form->TD[row], Qt::LeftButton);
    }
    QList<const QWidget*> outputControls() const {
        return {form->BOK, form->BCR, form->BST, form->BUP, form->BDN, form->BLT, form->BRT,
                form->BPU, form->BUT, form->BDT, form->BPD, form->KEYP};
    }
};

TEST_F(TrendPlacementTest, TheTrendNeverCoversTheOutputControlsAndClosesByItsOwnButton) {
    struct Case {
        const char* screen;
        bool beside;  // the screen has room beside the panel
    };
    for (const Case c : {Case{"big", false}, Case{"small", false}, Case{"wide", true}}) {
        SCOPED_TRACE(c.screen);
        TForm2& f = panelOn(QString::fromLatin1(c.screen));
        shiftF7();
        TrendWindow* w = f.trendWindowOf(1);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        const QRect trend = w->frameGeometry();
        EXPECT_TRUE(f.screen()->availableGeometry().contains(trend)) << trend.x() << "," << trend.y();
        // The keypad comes up over the grid, so a trend with no room beside the
        // panel lies over the keypad's place; its own 閉じる is the way back to it.
        for (const QWidget* control : outputControls()) {
            if (c.beside || control != f.KEYP) {
                EXPECT_FALSE(trend.intersects(onScreen(control))) << control->objectName().toStdString();
            }
        }
        if (c.beside) {
            EXPECT_FALSE(trend.intersects(f.frameGeometry()));
            EXPECT_GE(trend.width(), 640);
            EXPECT_GE(trend.height(), 480);
        } else {
            // Over the bit grid's left part: the value and device fields and
            // the low bits stay in view.
            const QRect grid = onScreen(f.Panel[1]).united(onScreen(f.Panel[16]));
            EXPECT_TRUE(grid.contains(trend));
            for (int n = 1; n <= 16; ++n) {
                EXPECT_FALSE(trend.intersects(onScreen(f.TD[n]))) << n;
                EXPECT_FALSE(trend.intersects(onScreen(f.BitButton[n][1]))) << n;
            }
            EXPECT_GE(trend.width(), 400);
        }
        EXPECT_EQ(QApplication::activeWindow(), w) << "a new trend comes to the front";

        auto* close = w->findChild<QPushButton*>(QStringLiteral("TrendClose"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), QStringLiteral("閉じる"));
        EXPECT_GE(close->height(), 48);
        QTest::mouseClick(close, Qt::LeftButton);
        WAIT_TRUE(f.trendWindowOf(1) == nullptr, 2000);
        destroyForm();
    }
}

// A second hold on row 1 while row 2's trend is in front brings row 1's own
// window to the front; no second window opens for it. Keys typed while a trend
// is in front still work the panel.
TEST_F(TrendPlacementTest, ASecondHoldBringsTheRowsWindowToTheFront) {
    TForm2& f = panelOn(QStringLiteral("small"));
    hold(1);
    TrendWindow* first = f.trendWindowOf(1);
    ASSERT_NE(first, nullptr);
    hold(2);
    TrendWindow* second = f.trendWindowOf(2);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));

    hold(1);
    EXPECT_EQ(f.trendWindowOf(1), first);
    EXPECT_EQ(f.findChildren<TrendWindow*>().size(), 2);
    EXPECT_EQ(QApplication::activeWindow(), first);

    // F11 typed into the trend in front switches the panel's history mode.
    ASSERT_FALSE(f.SW21->isChecked());
    QTest::keyClick(first, Qt::Key_F11);
    EXPECT_TRUE(f.SW21->isChecked());
}

}  // namespace

// Three screens side by side, as the offscreen platform's configuration file
// describes them, and no window frames (a kiosk has no window manager).
int main(int argc, char** argv) {
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/trend_placement_screens_XXXXXX.json"));
    if (!config.open()) return 2;
    config.write(R"({"windowFrameMargins": false, "screens": [
        {"name": "big", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "small", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "wide", "x": 2304, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
