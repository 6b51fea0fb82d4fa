// Closing the window while one of its own (modal) message boxes is open: the
// box closes with the window, so the program ends instead of waiting for a
// box that belongs to no window any more.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

class CloseWithBoxTest : public FormFixture {};

// A PLC that answers later than the read time-out: the poll thread reports
// the lost connection in the product's box; the close request comes while it
// is open, as a window manager's does, inside the box's own event loop.
TEST_F(CloseWithBoxTest, ABoxStillOpenWhenTheWindowClosesClosesWithIt) {
    morvek::plcsim::Simulator sim;
    sim.start();
    FormOptions options = plcsimOptions();
    options.dialogs = nullptr;  // the product's own modal boxes
    createForm(options);
    TForm2& f = showForm();
    f.TIP->setText("127.0.0.1");
    f.TP->setText(QString::number(sim.ports().mcTcp));
    f.TCP1->setIsChecked(true);
    QTest::mouseClick(f.BM, Qt::LeftButton);
    ASSERT_EQ(f.State().Plc1Mitsubishi, 1);
    sim.setDelay(Millis(600));

    QString boxText;
    bool closeReturned = false;
    bool forced = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !boxText.isEmpty()) return;
        boxText = box->text();
        f.close();
        closeReturned = true;
    });
    watch.start();
    // A box left open is closed here, so the test fails instead of hanging.
    QTimer::singleShot(8000, [&] {
        while (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            forced = true;
            box->reject();
        }
    });
    const auto ended = [&] {
        if (!closeReturned) return false;
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) return false;
        return true;
    };
    WAIT_TRUE(ended(), 10000);
    watch.stop();
    EXPECT_EQ(boxText, QStringLiteral("PLC1が切断されました。再接続してください。"));
    EXPECT_FALSE(forced) << "the box stayed open after the window closed";
    EXPECT_EQ(f.State().PollThread, nullptr) << "the poll thread has ended";
}

}  // namespace
