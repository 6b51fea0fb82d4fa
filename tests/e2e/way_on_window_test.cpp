// States an operator reaches with keys and taps, each of which must leave a
// visible way on: rows routed to a PLC2 with no devices of its own, PLC1 lost
// while PLC2 goes on, page keys behind a confirmation on a screen without a
// window manager, and an Omron PLC that refuses the echo probe.

#include <QApplication>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

morvek::plcsim::SimulatorOptions on(const char* address) {
    morvek::plcsim::SimulatorOptions options;
    options.listenAddress = address;
    return options;
}

// A Yes/No box as it behaves where no window manager runs (a kiosk): the box
// takes the activation while it is open and, once closed, leaves no window
// active, so no control of the panel has the focus afterwards.
class KioskDialogs : public RecordingDialogs {
public:
    bool askYesNo(const QString& text) override {
        QWidget box;
        box.resize(200, 100);
        box.show();
        box.activateWindow();
        (void)QTest::qWaitForWindowActive(&box);
        box.hide();
        QCoreApplication::processEvents();
        return RecordingDialogs::askYesNo(text);
    }
};

class WayOnWindowTest : public FormFixture {
protected:
    WayOnWindowTest() : plc1(on("127.0.0.1")), plc2(on("127.0.0.2")) {}

    TForm2& startWindow(Dialogs* boxes = nullptr) {
        FormOptions options = plcsimOptions();
        if (boxes) options.dialogs = boxes;
        form = std::make_unique<TForm2>(options);
        return showForm();
    }
    // F1/F2 (Shift for PLC2) into the address and port, then F3: Mitsubishi over TCP.
    void connectByKeys(int plc, const QString& address, std::uint16_t port) {
        const Qt::KeyboardModifiers shift = plc == 2 ? Qt::ShiftModifier : Qt::NoModifier;
        (plc == 2 ? form->TCP2 : form->TCP1)->setIsChecked(true);
        press(Qt::Key_F1, shift);
        press(Qt::Key_A, Qt::ControlModifier);
        type(address);
        press(Qt::Key_F2, shift);
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::number(port));
        press(Qt::Key_F3, shift);
    }
    // Both PLCs connected; rows D101..D116 typed as a start device; PLC1 holds
    // 100 + n in D(100 + n), PLC2 200 + n.
    void connectBothAndFillRows() {
        plc1.start();
        plc2.start();
        for (int n = 1; n <= 16; ++n) {
            ASSERT_TRUE(plc1.setWord("D" + std::to_string(100 + n), static_cast<std::uint16_t>(100 + n)));
            ASSERT_TRUE(plc2.setWord("D" + std::to_string(100 + n), static_cast<std::uint16_t>(200 + n)));
        }
        connectByKeys(1, "127.0.0.1", plc1.ports().mcTcp);
        ASSERT_EQ(form->State().Plc1Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
        connectByKeys(2, "127.0.0.2", plc2.ports().mcTcp);
        ASSERT_EQ(form->State().Plc2Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
        QTest::mouseClick(form->TDB0, Qt::LeftButton);
        press(Qt::Key_A, Qt::ControlModifier);
        type("D101");
        press(Qt::Key_Return);
        ASSERT_EQ(form->TDB[16]->text(), "D116");
        press(Qt::Key_Return);  // ENT: polling on
        ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("112"), 3000);
    }
    QStringList rows() const {
        QStringList out;
        for (int n = 1; n <= 16; ++n) out << form->TDB[n]->text();
        return out;
    }

    morvek::plcsim::Simulator plc1;
    morvek::plcsim::Simulator plc2;
    // Outlives the window: closing it still closes the boxes it has open.
    KioskDialogs kioskBoxes;
};

// F12 with PLC2 connected but holding no devices of its own: the rows keep
// their devices, now read from PLC2, nothing turns pink, both PLCs poll on;
// ENT resumes polling while any row has a device and says why when none has.
TEST_F(WayOnWindowTest, F12RoutesRowsToAPlc2WithoutDevicesOfItsOwnAndPollingGoesOn) {
    startWindow();
    connectBothAndFillRows();
    MonitorState& s = form->State();
    const QStringList before = rows();

    press(Qt::Key_F12);
    EXPECT_EQ(rows(), before) << "the routed rows keep the devices they showed";
    for (int n = 9; n <= 16; ++n) {
        ASSERT_EQ(s.RowOnPlc2[n], 1) << n;
        EXPECT_EQ(form->RouteButton[n]->text(), "2") << n;
    }
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("212"), 3000);
    ASSERT_WAIT_EQ(form->TD[16]->text(), QStringLiteral("216"), 3000);
    ASSERT_TRUE(plc1.setWord("D103", 333));
    ASSERT_WAIT_EQ(form->TD[3]->text(), QStringLiteral("333"), 3000);
    for (int n = 1; n <= 16; ++n) EXPECT_NE(form->TDB[n]->fill(), C::ColorPink) << n;
    EXPECT_NE(form->BOK->fill(), C::ColorPink);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // Row 16 emptied (a blank row, not a faulty one) and polling stopped by
    // STOP: ENT resumes it.
    QTest::mouseClick(form->TDB[16], Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    ASSERT_TRUE(form->TDB[16]->text().isEmpty());
    QTest::mouseClick(form->BST, Qt::LeftButton);
    ASSERT_EQ(s.Monitoring, 0);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    EXPECT_EQ(s.Monitoring, 1) << "ENT resumes polling while a row has a device";
    ASSERT_TRUE(plc2.setWord("D112", 4321));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("4321"), 3000);
    QTest::qWait(200);
    EXPECT_NE(form->TDB[16]->fill(), C::ColorPink);
    EXPECT_NE(form->BOK->fill(), C::ColorPink);

    // No row and no start device: ENT tells what is missing.
    for (int n = 1; n <= 16; ++n) form->TDB[n]->clear();
    form->TDB0->clear();
    QTest::mouseClick(form->BST, Qt::LeftButton);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages,
              QStringList({"デバイスが入力されていません。先頭デバイスか行のデバイスを入力してください。"}));
}

// PLC1's connection breaks while rows 9..16 are on PLC2: PLC1 alone is
// dropped (its rows stay, their values go stale), PLC2's rows stay on PLC2 and
// live, and connecting PLC1 again brings its rows back.
TEST_F(WayOnWindowTest, APlc1LostLeavesPlc2sRowsLiveUntilPlc1IsBack) {
    FormOptions options = plcsimOptions();
    options.staleAfter = std::chrono::milliseconds(300);
    form = std::make_unique<TForm2>(options);
    showForm();
    connectBothAndFillRows();
    MonitorState& s = form->State();
    press(Qt::Key_F12);
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("212"), 3000);
    const QStringList before = rows();

    plc1.stop();
    ASSERT_WAIT_EQ(dialogs.messages, QStringList({"PLC1が切断されました。再接続してください。"}), 5000);
    EXPECT_EQ(s.Plc1Mitsubishi, 0);
    EXPECT_EQ(form->BM->fill(), C::ColorGrey);
    EXPECT_EQ(rows(), before);
    for (int n = 9; n <= 16; ++n) {
        EXPECT_EQ(s.RowOnPlc2[n], 1) << n;
        EXPECT_EQ(form->RouteButton[n]->text(), "2") << n;
    }
    ASSERT_TRUE(plc2.setWord("D112", 555));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("555"), 3000);
    WAIT_TRUE(form->TD[3]->isStale(), 3000);
    EXPECT_FALSE(form->TD[12]->isStale());

    // While PLC1 is away a tap on a bit says why it takes no pick, and after
    // a tap on a device field (which pauses polling) ENT resumes PLC2's rows.
    QTest::mouseClick(form->BitButton[12][1], Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.last(), "PLC1が接続されていないため出力できません。PLC1のメーカーボタンで接続してください。");
    QTest::mouseClick(form->TDB[12], Qt::LeftButton);
    ASSERT_EQ(s.Monitoring, 0);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    ASSERT_TRUE(plc2.setWord("D112", 554));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("554"), 3000);
    EXPECT_EQ(plc2.word("D112"), 554);
    EXPECT_TRUE(form->FNames.isEmpty());

    // PLC1 back (on a new port): its maker key connects it and its rows read again.
    plc1.start();
    ASSERT_TRUE(plc1.setWord("D103", 777));
    connectByKeys(1, "127.0.0.1", plc1.ports().mcTcp);
    ASSERT_EQ(s.Plc1Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(rows(), before);
    ASSERT_WAIT_EQ(form->TD[3]->text(), QStringLiteral("777"), 3000);
    WAIT_TRUE(!form->TD[3]->isStale(), 3000);
    ASSERT_TRUE(plc2.setWord("D112", 556));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("556"), 3000);
    EXPECT_EQ(s.RowOnPlc2[12], 1);
}

// One page key, one block, also when the confirmation box left the panel
// without the activation (its key would otherwise reach the window twice).
TEST_F(WayOnWindowTest, EachPageKeyMovesTheRowsOneBlockAfterAKioskConfirmation) {
    KioskDialogs& boxes = kioskBoxes;
    boxes.answers = {true};
    startWindow(&boxes);
    form->TIP->setText("10.0.0.1");
    form->TP->clear();
    QTest::mouseClick(form->BM, Qt::LeftButton);  // Mitsubishi off-line
    ASSERT_EQ(form->State().Plc1Mitsubishi, 1);
    QTest::mouseClick(form->TDB0, Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    type("D0");
    press(Qt::Key_Return);
    ASSERT_EQ(form->TDB[1]->text(), "D0");
    QTest::mouseClick(form->TDB[1], Qt::LeftButton);
    ASSERT_TRUE(form->TDB[1]->hasFocus());

    struct Step {
        Qt::Key key;
        const char* first;
        const char* last;
    };
    for (const Step& step : {Step{Qt::Key_PageDown, "D16", "D31"}, Step{Qt::Key_PageDown, "D32", "D47"},
                             Step{Qt::Key_PageUp, "D16", "D31"}}) {
        press(step.key);
        EXPECT_EQ(form->TDB[1]->text(), step.first);
        EXPECT_EQ(form->TDB[16]->text(), step.last);
    }
    EXPECT_EQ(boxes.questions.size(), 1);
}

// An Omron CPU that answers the echo probe with 0401 (it has no echo test)
// still speaks FINS: a read of the first row's channel confirms it and F4
// connects. One that refuses the read too is named by its end code.
TEST_F(WayOnWindowTest, AnOmronPlcThatRefusesTheEchoProbeConnectsAfterAChannelRead) {
    morvek::plcsim::SimulatorOptions options = on("127.0.0.1");
    options.refuseEcho = true;
    morvek::plcsim::Simulator omron(options);
    omron.start();
    ASSERT_TRUE(omron.setWord("CIO0", 1234));
    startWindow();
    MonitorState& s = form->State();
    form->NODE->setText("20");
    auto connectOmron = [&] {
        form->TCP1->setIsChecked(false);
        press(Qt::Key_F1);
        press(Qt::Key_A, Qt::ControlModifier);
        type("127.0.0.1");
        press(Qt::Key_F2);
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::number(omron.ports().finsUdp));
        press(Qt::Key_F4);
    };

    omron.setEndCode(0x0401);  // the read is refused as well
    connectOmron();
    EXPECT_EQ(s.Plc1Omron, 0);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QStringList lines = dialogs.messages.front().split('\n');
    EXPECT_EQ(lines.front(), "PLC1に接続出来ません");
    EXPECT_TRUE(lines.join('\n').contains("0401: コマンド未サポート")) << dialogs.messages.front().toStdString();

    dialogs.messages.clear();
    omron.clearFaults();
    connectOmron();
    ASSERT_EQ(s.Plc1Omron, 1) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    QTest::mouseClick(form->TDB0, Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    type("0");
    press(Qt::Key_Return);
    ASSERT_EQ(form->TDB[1]->text(), "0");
    press(Qt::Key_Return);  // ENT: polling on
    ASSERT_WAIT_EQ(form->TD[1]->text(), QStringLiteral("1234"), 3000);
}

}  // namespace
