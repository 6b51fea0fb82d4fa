// Two PLCs on two loopback addresses (PLC1 on 127.0.0.1, PLC2 on 127.0.0.2),
// set up and worked through keys and taps as an operator would: routing rows
// to PLC2, a PLC switch that fails, an output undone after a switch and a
// restart, leaving the settings, a device set with PLC2's rows.

#include <QApplication>
#include <QFile>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using C = MonitorState;

morvek::plcsim::SimulatorOptions on(const char* address) {
    morvek::plcsim::SimulatorOptions options;
    options.listenAddress = address;
    return options;
}

class PlcLinksWindowTest : public FormFixture {
protected:
    PlcLinksWindowTest() : plc1(on("127.0.0.1")), plc2(on("127.0.0.2")) {}

    TForm2& startWindow() {
        form = std::make_unique<TForm2>(plcsimOptions());
        return showForm();
    }
    // F1/F2 (Shift for PLC2) into the address and port, then the maker key:
    // Mitsubishi over TCP on both PLCs.
    void connectByKeys(int plc, const QString& address, std::uint16_t port) {
        const Qt::KeyboardModifiers shift = plc == 2 ? Qt::ShiftModifier : Qt::NoModifier;
        (plc == 2 ? form->TCP2 : form->TCP1)->setIsChecked(true);
        press(Qt::Key_F1, shift);
        type(address);
        press(Qt::Key_F2, shift);
        type(QString::number(port));
        press(Qt::Key_F3, shift);
    }
    void connectBoth() {
        connectByKeys(1, "127.0.0.1", plc1.ports().mcTcp);
        ASSERT_EQ(form->State().Plc1Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
        connectByKeys(2, "127.0.0.2", plc2.ports().mcTcp);
        ASSERT_EQ(form->State().Plc2Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
    }
    // Each link talks to the host and port its fields show.
    void expectLinksFollowTheirFields() {
        MonitorState& s = form->State();
        EXPECT_EQ(s.Link1.host(), form->TIP->text());
        EXPECT_EQ(QString::number(s.Link1.port()), form->TP->text());
        if (s.Plc2Mitsubishi == 1) {
            EXPECT_EQ(s.Link2.host(), form->TIP2->text());
            EXPECT_EQ(QString::number(s.Link2.port()), form->TP2->text());
        }
    }
    static std::size_t writesTo(const morvek::plcsim::Simulator& sim) {
        std::size_t n = 0;
        for (const auto& r : sim.requests())
            if (r.kind == morvek::plcsim::RequestKind::McWrite) ++n;
        return n;
    }

    morvek::plcsim::Simulator plc1;
    morvek::plcsim::Simulator plc2;
};

// F12 routes rows 9..16 to PLC2 and back; a tap on a row's route button, or
// Space in its device field, routes that row alone.
TEST_F(PlcLinksWindowTest, F12AndSingleRowRoutingReachPlc2) {
    plc1.start();
    plc2.start();
    startWindow();
    connectBoth();
    MonitorState& s = form->State();
    for (int n = 1; n <= 16; ++n) {
        ASSERT_TRUE(plc1.setWord("D" + std::to_string(100 + n), static_cast<std::uint16_t>(100 + n)));
        ASSERT_TRUE(plc2.setWord("D" + std::to_string(100 + n), static_cast<std::uint16_t>(200 + n)));
    }
    for (int n = 1; n <= 16; ++n) form->TDB[n]->setText(QStringLiteral("D%1").arg(100 + n));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("112"), 3000);
    EXPECT_TRUE(form->RouteButton[12]->isVisible());
    EXPECT_EQ(form->RouteButton[12]->text(), "1");

    press(Qt::Key_F12);
    for (int n = 9; n <= 16; ++n) {
        ASSERT_EQ(s.RowOnPlc2[n], 1) << n;
        EXPECT_EQ(form->RouteButton[n]->text(), "2");
        EXPECT_EQ(form->RouteButton[n]->textColor(), C::ColorRed);
        form->TDB[n]->setText(QStringLiteral("D%1").arg(100 + n));
    }
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("212"), 3000);
    ASSERT_WAIT_EQ(form->TD[3]->text(), QStringLiteral("103"), 3000);

    press(Qt::Key_F12);
    for (int n = 9; n <= 16; ++n) ASSERT_EQ(s.RowOnPlc2[n], 0) << n;
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("112"), 3000);

    // One row by touch, one by keyboard.
    QTest::mouseClick(form->RouteButton[12], Qt::LeftButton);
    EXPECT_EQ(s.RowOnPlc2[12], 1);
    EXPECT_EQ(s.RowOnPlc2[11], 0);
    form->TDB[12]->setText("D112");
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("212"), 3000);
    QTest::mouseClick(form->TDB[13], Qt::LeftButton);
    ASSERT_TRUE(form->TDB[13]->hasFocus());
    press(Qt::Key_Space);
    EXPECT_EQ(s.RowOnPlc2[13], 1);
    EXPECT_EQ(form->RouteButton[13]->text(), "2");
    form->TDB[13]->setText("D113");
    ASSERT_WAIT_EQ(form->TD[13]->text(), QStringLiteral("213"), 3000);
    ASSERT_WAIT_EQ(form->TD[14]->text(), QStringLiteral("114"), 3000);
    EXPECT_EQ(s.RowOnPlc2[14], 0) << "the other rows stay on PLC1";
}

// PLC2 stops answering, F6: the switch fails as a whole; both PLCs keep
// their own addresses and roles, and a later output to a PLC2 row never
// reaches PLC1.
TEST_F(PlcLinksWindowTest, AFailedSwitchLeavesEachPlcOnItsOwnAddress) {
    plc1.start();
    plc2.start();
    startWindow();
    connectBoth();
    MonitorState& s = form->State();
    plc2.setSilent(true);
    press(Qt::Key_F6);
    EXPECT_FALSE(dialogs.messages.isEmpty()) << "the operator is told";
    EXPECT_EQ(form->TIP->text(), "127.0.0.1");
    EXPECT_EQ(form->TIP2->text(), "127.0.0.2");
    EXPECT_EQ(s.PlcSwapped, 0);
    EXPECT_EQ(s.Plc1Mitsubishi, 1) << "PLC1 is connected again in its own role";
    expectLinksFollowTheirFields();

    // PLC2 answers again and is connected by its key; a bit output on a PLC2 row goes to PLC2.
    plc2.setSilent(false);
    if (s.Plc2Mitsubishi != 1) press(Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(s.Plc2Mitsubishi, 1);
    expectLinksFollowTheirFields();
    press(Qt::Key_F12);
    ASSERT_EQ(s.RowOnPlc2[9], 1);
    ASSERT_TRUE(plc2.setWord("D9", 4));
    for (int n = 9; n <= 16; ++n) form->TDB[n]->setText(QStringLiteral("D%1").arg(n));
    ASSERT_WAIT_EQ(form->TD[9]->text(), QStringLiteral("4"), 3000);
    plc1.clearRequests();
    QTest::mouseClick(form->BitButton[9][1], Qt::LeftButton);
    press(Qt::Key_Return);
    ASSERT_WAIT_EQ(plc2.word("D9").value_or(0), std::uint16_t(5), 3000);
    EXPECT_EQ(writesTo(plc1), 0u) << "PLC1 received a write meant for PLC2";
    EXPECT_TRUE(form->FNames.contains("P2;D9:0")) << form->FNames.join('|').toStdString();
    expectLinksFollowTheirFields();
}

// A bit output to PLC1, the PLC switch, closing: after a restart and PLC1's
// maker key, CR clears the bit on the PLC that received it.
TEST_F(PlcLinksWindowTest, AnOutputIsUndoneOnItsPlcAfterASwitchAndARestart) {
    plc1.start();
    plc2.start();
    startWindow();
    connectBoth();
    form->TDB[2]->setText("D2");
    ASSERT_TRUE(plc1.setWord("D2", 0));
    ASSERT_TRUE(plc2.setWord("D2", 0));
    ASSERT_WAIT_EQ(form->TD[2]->text(), QStringLiteral("0"), 3000);
    // A row takes an output once it has been read from the PLC just connected.
    ASSERT_WAIT_EQ(form->State().RowValueUnread[2].load(), 0, 3000);
    QTest::mouseClick(form->BitButton[2][1], Qt::LeftButton);
    press(Qt::Key_Return);
    ASSERT_WAIT_EQ(plc1.word("D2").value_or(0), std::uint16_t(1), 3000);
    ASSERT_EQ(form->FNames, QStringList({"P1;D2:0"}));

    press(Qt::Key_F6);
    ASSERT_EQ(form->State().PlcSwapped, 1) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(form->TIP->text(), "127.0.0.2");
    expectLinksFollowTheirFields();
    destroyForm();

    startWindow();
    EXPECT_EQ(form->TIP->text(), "127.0.0.1") << "the settings name PLC1's own address";
    EXPECT_EQ(form->TP->text(), QString::number(plc1.ports().mcTcp));
    EXPECT_EQ(form->FNames, QStringList({"P1;D2:0"}));
    press(Qt::Key_F3);
    ASSERT_EQ(form->State().Plc1Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(form->TDB[2]->text(), "D2");
    ASSERT_WAIT_EQ(form->TD[2]->text(), QStringLiteral("1"), 3000);
    press(Qt::Key_Escape);
    ASSERT_WAIT_EQ(plc1.word("D2").value_or(0xDEAD), std::uint16_t(0), 3000);
    EXPECT_EQ(writesTo(plc2), 0u) << "the other PLC is never written";
    EXPECT_TRUE(form->FNames.isEmpty());
}

// F10 twice (setup and back) reconnects what was connected: PLC2 alone, and
// a maker chosen off-line, which keeps its address.
TEST_F(PlcLinksWindowTest, LeavingTheSettingsReconnectsWhatWasConnected) {
    plc2.start();
    startWindow();
    MonitorState& s = form->State();
    connectByKeys(2, "127.0.0.2", plc2.ports().mcTcp);
    ASSERT_EQ(s.Plc2Mitsubishi, 1);
    press(Qt::Key_F10);
    ASSERT_EQ(s.SetupMode, 1);
    press(Qt::Key_F10);
    ASSERT_EQ(s.SetupMode, 0);
    EXPECT_EQ(s.Plc2Mitsubishi, 1) << "PLC2 is connected again, not turned off";
    EXPECT_EQ(form->BM2->fill(), C::ColorCyan);
    plc2.clearRequests();
    ASSERT_TRUE(plc2.setWord("D1", 5));
    press(Qt::Key_F12);
    ASSERT_EQ(s.RowOnPlc2[9], 1);
    form->TDB[9]->setText("D1");
    ASSERT_WAIT_EQ(form->TD[9]->text(), QStringLiteral("5"), 3000);

    // PLC1 chosen off-line: an address without a port.
    press(Qt::Key_F1);
    type("127.0.0.1");
    press(Qt::Key_F3);
    ASSERT_EQ(s.Plc1Mitsubishi, 1);
    ASSERT_EQ(s.OfflineMode, 1);
    press(Qt::Key_F10);
    press(Qt::Key_F10);
    EXPECT_EQ(s.Plc1Mitsubishi, 1) << "the off-line choice is made again";
    EXPECT_EQ(s.OfflineMode, 1);
    EXPECT_EQ(form->BM->fill(), C::ColorYellow);
    EXPECT_EQ(s.Plc2Mitsubishi, 1);
    // The settings sent the rows back to PLC1; F12 routes them to PLC2 again.
    press(Qt::Key_F12);
    ASSERT_EQ(s.RowOnPlc2[9], 1);
    form->TDB[9]->setText("D1");
    ASSERT_TRUE(plc2.setWord("D1", 6));
    // PLC1 off-line leaves PLC2 polling.
    ASSERT_WAIT_EQ(form->TD[9]->text(), QStringLiteral("6"), 3000);
}

// A row routed to PLC2 is saved in a device set as PLC2's row and routed to
// PLC2 again when the set is opened after a restart.
TEST_F(PlcLinksWindowTest, ADeviceSetKeepsTheRowsRoutedToPlc2) {
    plc1.start();
    plc2.start();
    startWindow();
    connectBoth();
    MonitorState& s = form->State();
    for (int n = 1; n <= 16; ++n) form->TDB[n]->setText(QStringLiteral("D%1").arg(n));
    QTest::mouseClick(form->RouteButton[12], Qt::LeftButton);
    ASSERT_EQ(s.RowOnPlc2[12], 1);
    form->TDB[12]->setText("D500");
    ASSERT_TRUE(plc2.setWord("D500", 77));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("77"), 3000);

    // F11 history mode, F9 the save mode, the name into Edit1, Enter and Yes.
    press(Qt::Key_F11);
    press(Qt::Key_F9);
    ASSERT_EQ(s.SaveMode, 1);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->Edit1);
    type("twoplc");
    dialogs.answers.push_back(true);
    press(Qt::Key_Return);
    ASSERT_EQ(s.SaveMode, 0);
    ASSERT_TRUE(QFile::exists(path("twoplc.txt")));
    destroyForm();

    startWindow();
    MonitorState& t = form->State();
    press(Qt::Key_F8);
    ASSERT_EQ(t.OpenMode, 1);
    press(Qt::Key_Return);
    ASSERT_EQ(form->Edit1->text(), "twoplc");
    press(Qt::Key_F8);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    ASSERT_EQ(t.Plc2Mitsubishi, 1);
    EXPECT_EQ(t.RowOnPlc2[12], 1) << "row 12 is PLC2's again";
    EXPECT_EQ(t.RowOnPlc2[11], 0);
    EXPECT_EQ(form->TDB[12]->text(), "D500");
    ASSERT_TRUE(plc2.setWord("D500", 78));
    ASSERT_WAIT_EQ(form->TD[12]->text(), QStringLiteral("78"), 3000);
}

// PLC1's and PLC2's maker buttons run one procedure: the same fault gives
// each PLC the same outcome, with its own name in the message.
TEST_F(PlcLinksWindowTest, BothPlcsMakerButtonsMeetTheSameFaultsAlike) {
    plc1.start();
    startWindow();
    MonitorState& s = form->State();
    struct Case {
        const char* name;
        bool tcp;
        bool silent;
        std::uint16_t port;
        QString message;  // with "%1" for the PLC's number
    };
    const Case cases[] = {
        {"silent over UDP", false, true, plc1.ports().mcUdp, QStringLiteral("PLC%1に接続出来ません")},
        {"nothing listening over TCP", true, false, 1, QStringLiteral("PLC%1接続エラー: TCP接続IPアドレス、PORT ご確認ください。")},
        {"answering over TCP", true, false, plc1.ports().mcTcp, QString()},
    };
    for (const Case& c : cases) {
        for (int plc : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (plc == 1 ? ", PLC1" : ", PLC2"));
            plc1.setSilent(c.silent);
            dialogs.messages.clear();
            (plc == 2 ? form->TIP2 : form->TIP)->setText("127.0.0.1");
            (plc == 2 ? form->TP2 : form->TP)->setText(QString::number(c.port));
            (plc == 2 ? form->TCP2 : form->TCP1)->setIsChecked(c.tcp);
            QTest::mouseClick(plc == 2 ? form->BK2 : form->BK, Qt::LeftButton);
            MonitorState::Flag& keyence = plc == 2 ? s.Plc2Keyence : s.Plc1Keyence;
            if (c.message.isEmpty()) {
                EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
                EXPECT_EQ(keyence, 1);
                EXPECT_FALSE(form->lastConnectFault(plc).has_value());
                QTest::mouseClick(plc == 2 ? form->BK2 : form->BK, Qt::LeftButton);  // disconnect
                EXPECT_EQ(keyence, 0);
            } else {
                // One box; its first line is the message, the lines after it say what was found.
                ASSERT_EQ(dialogs.messages.size(), 1);
                EXPECT_EQ(dialogs.messages.first().section(u'\n', 0, 0), c.message.arg(plc));
                EXPECT_EQ(keyence, 0);
                EXPECT_TRUE(form->lastConnectFault(plc).has_value());
            }
            EXPECT_EQ(s.link(plc).clients().tcp, nullptr) << "no client is left behind";
        }
    }
}

}  // namespace
