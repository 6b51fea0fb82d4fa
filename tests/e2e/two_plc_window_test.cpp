// Two PLCs through the real window: PLC1 on an MC simulator, PLC2 on a FINS
// simulator, connected with their maker buttons; rows 9..16 switched to PLC2
// read PLC2's words; a silent PLC2 marks its rows only and PLC1 reads on; a
// PLC2 maker button pressed again disconnects PLC2 alone.

#include <QtTest/QtTest>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

class TwoPlcWindowTest : public FormFixture {
protected:
    TForm2& createWindow() {
        FormOptions options = plcsimOptions();
        options.pollTimings.tcpConnect = Millis(300);
        options.pollTimings.tcpRead = Millis(300);
        options.pollTimings.udpReceive = Millis(300);
        form = std::make_unique<TForm2>(options);
        return showForm();
    }
    // PLC1: Mitsubishi over TCP on `mc`; PLC2: Omron over FINS UDP on `fins`.
    void connectBoth(TForm2& f) {
        f.TIP->setText("127.0.0.1");
        f.TP->setText(QString::number(mc.ports().mcTcp));
        f.TCP1->setIsChecked(true);
        QTest::mouseClick(f.BM, Qt::LeftButton);
        f.TIP2->setText("127.0.0.1");
        f.TP2->setText(QString::number(fins.ports().finsUdp));
        f.NODE->setText("20");
        f.TCP2->setIsChecked(false);
        QTest::mouseClick(f.BO2, Qt::LeftButton);
    }
    // Rows 1..8 read D1..D8 of PLC1, rows 9..16 CIO9..CIO16 of PLC2.
    void routeRows(TForm2& f) {
        for (int n = 1; n <= 8; ++n) f.TDB[n]->setText(QStringLiteral("D%1").arg(n));
        f.Switch1->setEnabled(true);
        f.Switch1->setVisible(true);
        QTest::mouseClick(f.Switch1, Qt::LeftButton);
        for (int n = 9; n <= 16; ++n) f.TDB[n]->setText(QString::number(n));
        for (int n = 1; n <= 16; ++n) {
            if (n <= 8) ASSERT_TRUE(mc.setWord("D" + std::to_string(n), static_cast<std::uint16_t>(100 + n)));
            else ASSERT_TRUE(fins.setWord("CIO" + std::to_string(n), static_cast<std::uint16_t>(900 + n)));
        }
    }

    morvek::plcsim::Simulator mc;
    morvek::plcsim::Simulator fins;
};

TEST_F(TwoPlcWindowTest, MitsubishiOnPlc1AndOmronOnPlc2ServeTheirOwnRows) {
    mc.start();
    fins.start();
    TForm2& f = createWindow();
    connectBoth(f);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.BO2->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_EQ(f.State().Plc2Omron, 1);
    routeRows(f);
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        ASSERT_WAIT_EQ(f.TD[n]->text(), QString::number(n <= 8 ? 100 + n : 900 + n), 5000);
    }
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(f.TDB[n]->fill(), MonitorState::ColorWhite) << n;

    // PLC2 silent: its rows turn faulty, PLC1's rows go on reading.
    fins.setSilent(true);
    for (int n = 9; n <= 16; ++n) ASSERT_WAIT_EQ(f.TDB[n]->fill(), MonitorState::ColorPink, 5000);
    ASSERT_TRUE(mc.setWord("D3", 4321));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("4321"), 3000);
    EXPECT_EQ(f.TDB[3]->fill(), MonitorState::ColorWhite);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // PLC2 answers again: its fault marks go, ENT is cyan again.
    fins.setSilent(false);
    ASSERT_TRUE(fins.setWord("CIO12", 1212));
    ASSERT_WAIT_EQ(f.TD[12]->text(), QStringLiteral("1212"), 5000);
    for (int n = 9; n <= 16; ++n) ASSERT_WAIT_EQ(f.TDB[n]->fill(), MonitorState::ColorWhite, 3000);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
}

TEST_F(TwoPlcWindowTest, APlc2MakerButtonPressedAgainDisconnectsPlc2Only) {
    mc.start();
    fins.start();
    TForm2& f = createWindow();
    connectBoth(f);
    routeRows(f);
    ASSERT_WAIT_EQ(f.TD[9]->text(), QStringLiteral("909"), 5000);

    QTest::mouseClick(f.BO2, Qt::LeftButton);
    EXPECT_EQ(f.State().Plc2Omron, 0);
    EXPECT_EQ(f.BO2->fill(), MonitorState::ColorGrey);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.State().Monitoring, 1);
    fins.clearRequests();
    ASSERT_TRUE(mc.setWord("D1", 555));
    ASSERT_WAIT_EQ(f.TD[1]->text(), QStringLiteral("555"), 3000);
    EXPECT_EQ(fins.requestCount(), 0u) << "a disconnected PLC2 is not asked";
    for (int n = 9; n <= 16; ++n) EXPECT_NE(f.TDB[n]->fill(), MonitorState::ColorPink) << n;
}

// A PLC2 that does not answer the probe is refused with PLC2's message;
// PLC1 stays connected and polling.
TEST_F(TwoPlcWindowTest, APlc2ThatDoesNotAnswerIsRefusedWithItsOwnMessage) {
    mc.start();
    fins.start();
    fins.setSilent(true);
    TForm2& f = createWindow();
    connectBoth(f);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].section(u'\n', 0, 0), QStringLiteral("PLC2に接続出来ません"));
    EXPECT_EQ(f.State().Plc2Omron, 0);
    EXPECT_EQ(f.BO2->fill(), MonitorState::ColorGrey);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_EQ(f.State().Monitoring, 1);
    ASSERT_TRUE(mc.setWord("D1", 77));
    f.TDB[1]->setText("D1");
    ASSERT_WAIT_EQ(f.TD[1]->text(), QStringLiteral("77"), 3000);
}

}  // namespace

namespace {

// The PLC2 band lies under Panel18: the display steps aside while a PLC2
// control has the focus and comes back after; the PLC2 mark shows the chosen
// maker's colour only while PLC2 has one.
TEST_F(TwoPlcWindowTest, Panel18StepsAsideForThePlc2BandAndTheMarkFollowsPlc2) {
    mc.start();
    fins.start();
    TForm2& f = createWindow();
    ASSERT_TRUE(f.Panel18->isVisible());
    EXPECT_FALSE(f.Plc2Mark->isVisible());

    for (QWidget* control : {static_cast<QWidget*>(f.TIP2), static_cast<QWidget*>(f.TP2),
                             static_cast<QWidget*>(f.BO2)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus();
        ASSERT_WAIT_TRUE(control->hasFocus(), 1000);
        EXPECT_FALSE(f.Panel18->isVisible());
        f.TDB0->setFocus();
        ASSERT_WAIT_TRUE(f.TDB0->hasFocus(), 1000);
        EXPECT_TRUE(f.Panel18->isVisible());
    }

    connectBoth(f);
    EXPECT_TRUE(f.Plc2Mark->isVisible());
    EXPECT_EQ(f.Plc2Mark->fill(), MonitorState::ColorCyan);
    f.TIP2->setFocus();
    ASSERT_WAIT_TRUE(f.TIP2->hasFocus(), 1000);
    EXPECT_FALSE(f.Panel18->isVisible());
    QTest::mouseClick(f.BO2, Qt::LeftButton);  // disconnects PLC2
    EXPECT_FALSE(f.Plc2Mark->isVisible());
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan) << "PLC1 stays";
    f.TDB0->setFocus();
    ASSERT_WAIT_TRUE(f.TDB0->hasFocus(), 1000);
    EXPECT_TRUE(f.Panel18->isVisible());
}

}  // namespace

namespace {

// ENT on a picked bit of a PLC1 row writes PLC1's word, on a PLC2 row PLC2's,
// each with its own history line.
TEST_F(TwoPlcWindowTest, ABitOutputReachesThePlcOfItsRow) {
    mc.start();
    fins.start();
    TForm2& f = createWindow();
    connectBoth(f);
    routeRows(f);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("103"), 5000);
    ASSERT_WAIT_EQ(f.TD[12]->text(), QStringLiteral("912"), 5000);
    ASSERT_TRUE(mc.setWord("D12", 0));

    // 103 = 0x67: bit 3 is off. 912 = 0x390: bit 0 is off.
    QTest::mouseClick(f.BitButton[3][4], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D3").value_or(0), std::uint16_t(103 | 0x8), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString::number(103 | 0x8), 3000);
    EXPECT_TRUE(f.FNames.contains(QStringLiteral("P1;D3:3"))) << f.FNames.join('|').toStdString();

    QTest::mouseClick(f.BitButton[12][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(fins.word("CIO12").value_or(0), std::uint16_t(912 | 0x1), 3000);
    EXPECT_EQ(mc.word("D12").value_or(0xDEAD), 0) << "PLC1's word of the same number is untouched";
    EXPECT_EQ(fins.word("CIO3").value_or(0xDEAD), 0) << "PLC2 is not written for a PLC1 row";
    EXPECT_TRUE(f.FNames.contains(QStringLiteral("P2;12:0"))) << f.FNames.join('|').toStdString();
}

}  // namespace
