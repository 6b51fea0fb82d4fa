// Every write exactly as asked and every write undoable, through the real
// window against the simulator on loopback: the row's own PLC decides what
// can be written, CR undoes an output still on its way to a slow PLC, a
// value past one word is refused at the keystroke, a word of 0 is recorded
// like any other, F9 saves what the grid shows, and the first tap on a
// field of a window no window manager activated runs its enter step.

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "trend/trend_recorder.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using morvek::plcsim::RequestKind;
using C = MonitorState;

const QString kOnItsWay = QStringLiteral("前の出力を PLC へ送信中です。送信が終わってからもう一度出力してください。");

class WritesUndoTest : public FormFixture {
protected:
    TForm2& createWindow(bool keypadOn = false) {
        FormOptions options = plcsimOptions();
        options.keypadOn = keypadOn;
        createForm(options);
        return showForm();
    }

    // PLC1 Mitsubishi over TCP on `mc`.
    void connectMitsubishi(TForm2& f) {
        mc.start();
        f.TIP->setText("127.0.0.1");
        f.TP->setText(QString::number(mc.ports().mcTcp));
        f.TCP1->setIsChecked(true);
        QTest::mouseClick(f.BM, Qt::LeftButton);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(f.State().Plc1Mitsubishi, 1);
    }

    // Row 3 shows D100 holding 0x0100 (256).
    void showD100OnRow3(TForm2& f) {
        f.TDB[3]->setText("D100");
        ASSERT_TRUE(mc.setWord("D100", 0x0100));
        ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("256"), 3000);
    }
    // The PLC answers each request `delay` late, and a read is on its way now.
    void slowWithAReadUnderWay(Millis delay) {
        mc.setDelay(delay);
        mc.clearRequests();
        ASSERT_WAIT_TRUE(!mc.requests().empty(), 3000);
    }

    // Empties a field by keys, as an operator does after tapping into it.
    static void clearByKeys(StyledEdit* field) {
        QTest::keyClick(field, Qt::Key_End);
        for (qsizetype n = field->text().size(); n > 0; --n) QTest::keyClick(field, Qt::Key_Backspace);
    }

    std::size_t writesTo(const morvek::plcsim::Simulator& sim) const {
        std::size_t n = 0;
        for (const auto& r : sim.requests())
            if (r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite) ++n;
        return n;
    }
    // Waits until the row's output and its read-back are done, and the
    // window has heard how the newest write to `mc` went.
    void waitUntilSettled(TForm2& f, int row) {
        MonitorState& s = f.State();
        const auto settled = [&] {
            const auto log = mc.requests();
            return s.Writes.empty() && s.RowValuePending[row] == 0 &&
                   (writesTo(mc) == 0 || morvek::test::answeredLastWrite(log));
        };
        ASSERT_TRUE(QTest::qWaitFor(settled, 5000))
            << "writes queued " << s.Writes.waiting().size() << ", row pending " << int(s.RowValuePending[row]);
        QCoreApplication::processEvents();
    }

    morvek::plcsim::Simulator mc;
    morvek::plcsim::Simulator fins;
};

// ---- The row's own PLC decides what a writable device is -------------------

struct PairCase {
    const char* name;
    bool omronOnPlc1;  // else Mitsubishi on PLC1 and Omron on PLC2
    int row;           // the row on the Omron PLC whose channel is one character
};

class WritesPairTest : public WritesUndoTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(WritesPairTest, AnOmronChannelOfOneDigitIsWrittenBesideAnMcPlc) {
    const PairCase c = GetParam();
    mc.start();
    fins.start();
    TForm2& f = createWindow();
    // The Omron PLC over FINS/UDP, the Mitsubishi PLC over TCP.
    const QString finsPort = QString::number(fins.ports().finsUdp);
    const QString mcPort = QString::number(mc.ports().mcTcp);
    f.NODE->setText("20");
    f.TIP->setText("127.0.0.1");
    f.TP->setText(c.omronOnPlc1 ? finsPort : mcPort);
    f.TCP1->setIsChecked(!c.omronOnPlc1);
    QTest::mouseClick(c.omronOnPlc1 ? f.BO : f.BM, Qt::LeftButton);
    f.TIP2->setText("127.0.0.1");
    f.TP2->setText(c.omronOnPlc1 ? mcPort : finsPort);
    f.TCP2->setIsChecked(c.omronOnPlc1);
    QTest::mouseClick(c.omronOnPlc1 ? f.BM2 : f.BO2, Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // Omron rows on channels 0..15 (PLC1) or rows 9..16 switched to the
    // Omron PLC2 on channels 1..8; the MC rows on D devices.
    if (c.omronOnPlc1) {
        for (int n = 1; n <= 16; ++n) f.TDB[n]->setText(QString::number(n - 1));
    } else {
        for (int n = 1; n <= 8; ++n) f.TDB[n]->setText(QStringLiteral("D%1").arg(n));
        f.Switch1->setEnabled(true);
        f.Switch1->setVisible(true);
        QTest::mouseClick(f.Switch1, Qt::LeftButton);
        for (int n = 9; n <= 16; ++n) f.TDB[n]->setText(QString::number(n - 8));
    }
    const QString channel = f.TDB[c.row]->text();
    ASSERT_EQ(channel.size(), 1);
    const std::string cio = "CIO" + channel.toStdString();
    ASSERT_TRUE(fins.setWord(cio, 0x10));
    ASSERT_WAIT_EQ(f.TD[c.row]->text(), QStringLiteral("16"), 5000);

    QTest::mouseClick(f.BitButton[c.row][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(fins.word(cio).value_or(0), std::uint16_t(0x11), 3000);
    const QString line = (c.omronOnPlc1 ? QStringLiteral("P1;") : QStringLiteral("P2;")) + channel + ":0";
    EXPECT_EQ(f.FNames, QStringList({line}));
    ASSERT_WAIT_EQ(f.TD[c.row]->text(), QStringLiteral("17"), 3000);
    ASSERT_WAIT_EQ(f.State().RowValuePending[c.row].load(), 0, 3000);

    // CR takes it back on the same PLC.
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(fins.word(cio).value_or(0), std::uint16_t(0x10), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
    EXPECT_EQ(writesTo(mc), 0u) << "the MC PLC is never written";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pairs, WritesPairTest,
                         ::testing::Values(PairCase{"OmronPlc1_McPlc2", true, 2},
                                           PairCase{"McPlc1_OmronPlc2", false, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- CR and the pick while an output is on its way to a slow PLC ---------------

// CR takes back an output once the PLC has taken it, also before the row's
// read-back; while the output is still on its way CR is refused with a
// message (the word it replaces is not known yet) and nothing changes.
TEST_F(WritesUndoTest, CrWhileAnOutputIsOnItsWayIsRefusedAndUndoesItOnceItLanded) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    ASSERT_NO_FATAL_FAILURE(showD100OnRow3(f));
    mc.setDelay(Millis(250));

    // Pick bit 0, ENT (the pick is spent), and CR at once.
    mc.clearRequests();
    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QCoreApplication::processEvents();  // drawn once ENT's handler has returned
    ASSERT_EQ(f.BitButton[3][1]->fill(), C::ColorBlue);
    ASSERT_TRUE(f.State().SelectedBit.isEmpty());
    ASSERT_EQ(f.State().RowValuePending[3], 1);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList({kOnItsWay}));
    EXPECT_EQ(f.FNames, QStringList({"P1;D100:0"}));
    dialogs.messages.clear();

    // The write landed; the read-back (a quarter of a second late) has not.
    ASSERT_WAIT_TRUE(morvek::test::answeredLastWrite(mc.requests()), 3000);
    QCoreApplication::processEvents();
    ASSERT_EQ(mc.word("D100").value_or(0), 0x0101);
    ASSERT_EQ(f.State().RowValuePending[3], 1);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_TRUE(writesTo(mc) >= 2, 3000);
    waitUntilSettled(f, 3);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("256"), 3000);
    EXPECT_EQ(mc.word("D100").value_or(0xDEAD), 0x0100) << "the bit is off again in the PLC";
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_EQ(f.BitButton[3][1]->fill(), C::ColorGrey);

    // Picking the same bit again before the read-back does not drop the
    // output: CR lets the new pick go (polling resumes), the output is made
    // and keeps its line, and the next CR undoes it.
    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    ASSERT_FALSE(f.State().SelectedBit.isEmpty());
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    EXPECT_TRUE(f.State().SelectedBit.isEmpty());
    waitUntilSettled(f, 3);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0), std::uint16_t(0x0101), 3000);
    ASSERT_WAIT_EQ(f.BitButton[3][1]->fill(), C::ColorBlue, 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D100:0"}));
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0), std::uint16_t(0x0100), 3000);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A read already on its way when ENT is pressed brings the old word back to
// the row, but it was made before the write: the output still waits and
// keeps its line, and CR undoes it once it has landed.
TEST_F(WritesUndoTest, AReadUnderWayAtEntDoesNotEndTheOutputsWait) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    ASSERT_NO_FATAL_FAILURE(showD100OnRow3(f));
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(250)));

    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QCoreApplication::processEvents();  // drawn once ENT's handler has returned
    ASSERT_EQ(f.TD[3]->text(), QStringLiteral("257"));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("256"), 3000);
    ASSERT_EQ(writesTo(mc), 0u) << "the old word came from the read under way, not a read-back";
    EXPECT_EQ(f.State().RowValuePending[3], 1);
    EXPECT_EQ(f.FNames, QStringList({"P1;D100:0"})) << "a bit seen off by that read is no sight of the PLC";

    waitUntilSettled(f, 3);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("257"), 3000);
    EXPECT_EQ(mc.word("D100").value_or(0xDEAD), 0x0101);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_TRUE(writesTo(mc) >= 2, 3000);
    waitUntilSettled(f, 3);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("256"), 3000);
    EXPECT_EQ(mc.word("D100").value_or(0xDEAD), 0x0100) << "the bit is off again in the PLC";
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A second output while the first still waits for its PLC queues behind
// it: neither replaces the other, both are made in order with their lines.
TEST_F(WritesUndoTest, AnOutputWhileTheLastIsStillQueuedGoesOutAfterIt) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    f.TDB[4]->setText("D101");
    ASSERT_TRUE(mc.setWord("D101", 0x0000));
    ASSERT_NO_FATAL_FAILURE(showD100OnRow3(f));
    ASSERT_NO_FATAL_FAILURE(slowWithAReadUnderWay(Millis(300)));

    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QTest::mouseClick(f.BitButton[4][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(f.FNames, QStringList({"P1;D101:0", "P1;D100:0"}));
    waitUntilSettled(f, 3);
    waitUntilSettled(f, 4);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0), std::uint16_t(0x0101), 3000);
    ASSERT_WAIT_EQ(mc.word("D101").value_or(0), std::uint16_t(0x0001), 3000);
    std::vector<std::uint32_t> written;
    for (const auto& r : mc.requests())
        if (r.kind == RequestKind::McWrite) written.push_back(r.head);
    EXPECT_EQ(written, (std::vector<std::uint32_t>{100, 101})) << "in the order asked for";
    EXPECT_EQ(f.FNames, QStringList({"P1;D101:0", "P1;D100:0"}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// The row's trend marks the writes the PLC took, with the word it held just
// before and the word written; a write the PLC refused leaves no mark.
TEST_F(WritesUndoTest, TheTrendMarksOnlyWritesThePlcTook) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    ASSERT_NO_FATAL_FAILURE(showD100OnRow3(f));
    const auto marks = [&] {
        return f.trendRecorder().extract(3, morvek::trend::TimePoint{}).writes;
    };

    QTest::mouseClick(f.BitButton[3][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0), std::uint16_t(0x0101), 3000);
    ASSERT_WAIT_EQ(marks().size(), 1u, 3000);
    EXPECT_EQ(marks()[0].oldValue, 0x0100);
    EXPECT_EQ(marks()[0].newValue, 0x0101);
    waitUntilSettled(f, 3);

    mc.setReplyFault(morvek::plcsim::ReplyFaultMode::ErrorEndCode);
    mc.clearRequests();
    QTest::mouseClick(f.BitButton[3][2], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_TRUE(mc.requests().size() >= 2 && f.State().Writes.empty(), 3000);
    EXPECT_EQ(mc.word("D100").value_or(0), 0x0101);
    EXPECT_EQ(marks().size(), 1u);
}

// ---- Word entry by keys ----------------------------------------------------------

TEST_F(WritesUndoTest, AValuePastOneWordIsRefusedAndAZeroIsWrittenUndoably) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    f.TDB[3]->setText("D5");
    ASSERT_TRUE(mc.setWord("D5", 7));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("7"), 3000);

    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    ASSERT_TRUE(f.TD[3]->hasFocus());
    QTest::keyClick(f.TD[3], Qt::Key_End);
    QTest::keyClick(f.TD[3], Qt::Key_Backspace);
    QTest::keyClicks(f.TD[3], "70000");
    WAIT_EQ(f.FUpdatingEdit, false, 1000);
    EXPECT_EQ(f.TD[3]->text(), QStringLiteral("7000")) << "the fifth digit is refused";

    // "0" is a word like any other: written, recorded, undone by CR.
    for (int i = 0; i < 4; ++i) QTest::keyClick(f.TD[3], Qt::Key_Backspace);
    QTest::keyClicks(f.TD[3], "0");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(mc.word("D5").value_or(0xDEAD), std::uint16_t(0), 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D5-7"}));
    // CR takes back an output once the window has heard that it landed.
    ASSERT_WAIT_TRUE(morvek::test::answeredLastWrite(mc.requests()), 3000);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D5").value_or(0xDEAD), std::uint16_t(7), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("7"), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A read already on its way when the operator enters a value field comes back
// while they type: their digits stay, and Enter writes them.
TEST_F(WritesUndoTest, AReadComingBackWhileAWordIsTypedLeavesTheTypedWord) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    showD100OnRow3(f);
    slowWithAReadUnderWay(Millis(300));
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    ASSERT_TRUE(f.TD[3]->hasFocus());
    clearByKeys(f.TD[3]);
    QTest::keyClicks(f.TD[3], "12");
    // The read under way (300 ms late) lands between two keys.
    QTest::qWait(700);
    QTest::keyClicks(f.TD[3], "3");
    EXPECT_EQ(f.TD[3]->text(), QStringLiteral("123"));
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0xDEAD), std::uint16_t(123), 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D100-256"}));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("123"), 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// A typed word confirmed by the ENT button instead of Enter is an entry like
// Enter's: written, recorded, undone by CR.
TEST_F(WritesUndoTest, AWordConfirmedByTheEntButtonIsRecordedAndUndoneByCr) {
    TForm2& f = createWindow();
    connectMitsubishi(f);
    showD100OnRow3(f);
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    ASSERT_TRUE(f.TD[3]->hasFocus());
    clearByKeys(f.TD[3]);
    QTest::keyClicks(f.TD[3], "123");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0xDEAD), std::uint16_t(123), 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D100-256"}));
    waitUntilSettled(f, 3);

    QTest::mouseClick(f.BCR, Qt::LeftButton);
    ASSERT_WAIT_EQ(mc.word("D100").value_or(0xDEAD), std::uint16_t(256), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QStringLiteral("256"), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    waitUntilSettled(f, 3);

    // A text that is no word is refused by ENT as by Enter: nothing is written or recorded.
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    clearByKeys(f.TD[3]);
    QTest::keyClicks(f.TD[3], "$");
    ASSERT_EQ(f.TD[3]->text(), QStringLiteral("$"));
    mc.clearRequests();
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1);
    QTest::qWait(200);
    EXPECT_EQ(writesTo(mc), 0u);
    EXPECT_EQ(mc.word("D100").value_or(0xDEAD), std::uint16_t(256));
    EXPECT_TRUE(f.FNames.isEmpty());
}

// ---- F9 saves what the grid shows ----------------------------------------------

TEST_F(WritesUndoTest, F9AfterANormalConnectSavesTheGridAndSaysSoWhenThereIsNothing) {
    TForm2& f = createWindow();
    // Nothing to save yet: said, not silently ignored.
    QTest::keyClick(&f, Qt::Key_F9);
    EXPECT_EQ(dialogs.messages, QStringList({"保存するデバイスがありません。"}));
    EXPECT_EQ(f.State().SaveMode, 0);
    dialogs.messages.clear();

    connectMitsubishi(f);
    for (int n = 1; n <= 16; ++n) f.TDB[n]->setText(QStringLiteral("D%1").arg(200 + n));
    QTest::keyClick(f.BOK, Qt::Key_F9);
    ASSERT_EQ(f.State().SaveMode, 1);
    ASSERT_TRUE(f.DSETP->isVisible());
    f.Edit1->setText("line4");
    dialogs.answers = {true};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(dialogs.questions, QStringList({"line4を保存しますか？"}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(f.State().SaveMode, 0);
    const QString saved = QString::fromUtf8(readFile("line4.txt"));
    for (int n = 1; n <= 16; ++n) EXPECT_TRUE(saved.contains(QStringLiteral("D%1\r\n").arg(200 + n))) << n;
}

// ---- The first tap on a field of a window no window manager activated --------------

TEST_F(WritesUndoTest, TheFirstTapOnAFieldRunsItsEnterStepAndAReturningWindowDoesNot) {
    FormOptions options = plcsimOptions();
    options.keypadOn = true;
    createForm(options);
    TForm2& f = showForm();
    f.TIP->setText("10.0.0.1");
    // Another window is in front (a start-up message, say) and nothing
    // activates the panel again until the operator's tap lands on a field.
    QWidget other;
    auto bringToFront = [](QWidget& w) {
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w);
    };
    ASSERT_TRUE(bringToFront(other));
    ASSERT_FALSE(f.isActiveWindow());
    QTest::mouseClick(f.TIP, Qt::LeftButton);
    ASSERT_TRUE(bringToFront(f));
    ASSERT_TRUE(f.TIP->hasFocus());
    EXPECT_TRUE(f.KEYP->isVisible()) << "the keypad serves the tapped field";
    EXPECT_EQ(f.State().EditingTIP, 1);
    EXPECT_EQ(f.TipTextOnEnter, "10.0.0.1");

    // Typed on the keypad, then the window goes behind another and comes back:
    // no second enter step takes the typed text for the one on entering.
    QTest::mouseClick(f.control<StyledButton>("Btn5"), Qt::LeftButton);
    ASSERT_NE(f.TIP->text(), "10.0.0.1");
    ASSERT_TRUE(bringToFront(other));
    ASSERT_TRUE(bringToFront(f));
    EXPECT_TRUE(f.TIP->hasFocus());
    EXPECT_EQ(f.TipTextOnEnter, "10.0.0.1");
    EXPECT_TRUE(f.KEYP->isVisible());

    // The next tap elsewhere is a move: the field's exit runs.
    QTest::mouseClick(f.TP, Qt::LeftButton);
    EXPECT_EQ(f.State().EditingTIP, 0);
    EXPECT_EQ(f.State().EditingTP, 1);
}

}  // namespace
