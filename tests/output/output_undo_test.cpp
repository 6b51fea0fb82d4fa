// CR through the real window: cancelling a pick, undoing the newest bit and
// word outputs (whether a row shows their device or not), and the lines the
// walk passes over or prunes. The history file follows every change.

#include <string_view>

#include "app/text_file.h"
#include "output/output_window_fixture.h"
#include "support/full_disk.h"
#include "support/qt_wait.h"

namespace {

class OutputUndoTest : public OutputWindowTest {
protected:
    void SetUp() override {
        OutputWindowTest::SetUp();
        connectMitsubishiRows();
    }
    void connectMitsubishiRows() {
        state().Plc1Mitsubishi = 1;
        for (int n = 1; n <= RowCount; ++n) setDevice(n, QStringLiteral("D%1").arg(100 + n));
        state().Monitoring = 1;
    }
    void cr() { QTest::mouseClick(form->BCR, Qt::LeftButton); }
    QStringList historyFileLines() {
        return morvek::files::readLines(historyPath()).value_or(QStringList{"<no file>"});
    }
};

TEST_F(OutputUndoTest, CrWithAPickOfAnOffBitOnlyCancelsIt) {
    setHistory({"P1;D103:0"});
    paint("B3_1", C::ColorCyan);
    QTest::mouseClick(bit(5, 2), Qt::LeftButton);
    ASSERT_STREQ(colourName(bit(5, 2)->fill()), "Pink");
    cr();
    EXPECT_STREQ(colourName(bit(5, 2)->fill()), "Grey");
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_TRUE(form->OUTbit->text().isEmpty());
    EXPECT_EQ(state().SelectedRow, 5);
    EXPECT_EQ(state().Monitoring, 1);
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"})) << "nothing undone";
    EXPECT_TRUE(queued().empty());
}

TEST_F(OutputUndoTest, CrWithNothingToUndoOnlyMovesTheFocusToEnt) {
    form->TDB[2]->setFocus();
    cr();
    EXPECT_EQ(QApplication::focusWidget(), form->BOK);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(form->FNames.isEmpty());
}

TEST_F(OutputUndoTest, CrOfflineWritesNothingAndKeepsTheLine) {
    state().OfflineMode = 1;
    setHistory({"P1;D103:0"});
    cr();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"}));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no line is offered to be dropped";
    EXPECT_EQ(dialogs.messages,
              QStringList({QStringLiteral("オフラインのため元に戻せません。PLC に接続してからもう一度 CR を押してください。")}));
}

TEST_F(OutputUndoTest, CrRestoresTheNewestWordAndRemovesItsLine) {
    setDevice(5, "D100");
    form->TD[5]->setText("777");
    form->RowWordInHistory[5] = true;
    paint("TD5", C::ColorBlue);
    setHistory({"P1;D100-1234", "P1;D103:0"});
    cr();
    EXPECT_EQ(form->TD[5]->text(), "1234");
    EXPECT_EQ(rowValue(5), "1234");
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"}));
    EXPECT_EQ(memoLines(), form->FNames);
    // Written while the window runs, not only at exit.
    WAIT_EQ(historyFileLines(), form->FNames, 2000);
    EXPECT_STREQ(colourName(fillOf("TD5")), "White");
    EXPECT_FALSE(form->RowWordInHistory[5]);
    EXPECT_STREQ(colourName(fillOf("Panel5")), "Black");
    // The restored word is written as the word.
    const auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 5);
    EXPECT_EQ(waiting[0].deviceText, "D100");
    EXPECT_EQ(waiting[0].device, (morvek::out::DeviceRef{morvek::out::DeviceRef::Family::Mc, 0xA8, 100}));
    EXPECT_EQ(waiting[0].bit, 0);
    EXPECT_EQ(waiting[0].word, 1234);
    EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Undo);
}

// The row shows a device whose value is still the old device's: CR says so
// and keeps the line; nothing waits to be written by a later ENT, which only
// resumes polling. CR once the row is read makes the undo.
TEST_F(OutputUndoTest, AnUndoOnARowNotYetReadSaysSoAndCrAgainMakesIt) {
    setDevice(5, "D100");
    form->TD[5]->setText("777");
    setHistory({"P1;D100-1234"});
    state().RowValueUnread[5] = 1;
    cr();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("デバイスの値を読み込み中です。")));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(form->FNames, QStringList({"P1;D100-1234"}));

    state().RowValueUnread[5] = 0;
    handOver(5, 777);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    EXPECT_TRUE(queued().empty()) << "ENT writes no undo CR could not make";
    EXPECT_EQ(form->FNames, QStringList({"P1;D100-1234"}));
    cr();
    EXPECT_EQ(form->TD[5]->text(), "1234");
    EXPECT_TRUE(form->FNames.isEmpty());
    const auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 5);
    EXPECT_EQ(waiting[0].word, 1234);
    EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Undo);
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(OutputUndoTest, CrSwitchesOffTheNewestBitThatIsOnAsABitOutput) {
    form->TD[3]->setText("33");
    paint("B3_1", C::ColorBlue);
    paint("B3_6", C::ColorBlue);
    setHistory({"P1;D103:5", "P1;D103:0"});
    cr();
    EXPECT_EQ(form->TD[3]->text(), "1");
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:0"}));
    EXPECT_EQ(state().RowValuePending[3], 1);
    auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 3);
    EXPECT_EQ(waiting[0].bit, 6);
    EXPECT_FALSE(waiting[0].on);
    EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Undo);
    EXPECT_EQ(state().Monitoring, 1);

    // Once the undo has landed, before the read-back, the next CR does not
    // wait for it: the undo is a "clear this bit" that the PLC's word takes
    // whenever it is written.
    landWrite(33);
    cr();
    EXPECT_EQ(form->TD[3]->text(), "0");
    EXPECT_TRUE(form->FNames.isEmpty());
    waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].bit, 1);
    EXPECT_FALSE(waiting[0].on);
    EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Undo);
}

// CR takes back the newest output and no other: a line whose device no row
// shows is undone all the same, on the PLC it names.
TEST_F(OutputUndoTest, TheWalkPassesOverLinesItCannotUseAndTakesBackTheNewestBitLine) {
    struct Case {
        const char* name;
        QStringList history;
        QStringList after;       // the history after CR
        const char* value;       // row 3's value after CR
        const char* written;     // the device of the undo queued, empty for none
    };
    const Case cases[] = {
        {"a device no row shows is undone, not an older line",
         {"P1;D999:0", "P1;D103:1"}, {"P1;D103:1"}, "3", "D999"},
        {"a line of a PLC2 not connected stops CR", {"P2;D103:0", "P1;D103:1"}, {"P2;D103:0", "P1;D103:1"}, "3",
         ""},
        {"an empty line is passed over; a line CR cannot undo stops it and nothing is undone",
         {"", "P1;D103:x", "P1;D103:99", "P1;D103-abc", "P1;D103-70000", "P1;D103:1"},
         {"", "P1;D103:x", "P1;D103:99", "P1;D103-abc", "P1;D103-70000", "P1;D103:1"}, "3", ""},
        {"a bit line whose bit looks off is taken back all the same (the colour may be old)",
         {"P1;D103:4", "P1;D103:1"}, {"P1;D103:1"}, "3", "D103"},
        {"any spelling of the matched line is removed", {"P1;D103:01"}, {}, "1", "D103"},
        {"a word of a device no row shows is restored", {"P1;D999-77", "junk"}, {"junk"}, "3", "D999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        connectMitsubishiRows();
        form->TD[3]->setText("3");
        paint("B3_1", C::ColorBlue);
        paint("B3_2", C::ColorBlue);
        setHistory(c.history);
        cr();
        EXPECT_EQ(form->FNames, c.after);
        EXPECT_EQ(memoLines(), c.after);
        EXPECT_EQ(form->TD[3]->text(), c.value);
        const auto waiting = queued();
        ASSERT_EQ(waiting.size(), std::string_view(c.written).empty() ? 0u : 1u);
        if (!waiting.empty()) {
            EXPECT_EQ(waiting[0].deviceText, c.written);
            EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Undo);
            EXPECT_EQ(waiting[0].plc, 1);
        }
        WAIT_EQ(historyFileLines(), c.after, 2000);
    }
    // The undo of D999 restores its word: one request, the word its line holds.
    freshForm();
    connectMitsubishiRows();
    setHistory({"P1;D999-77"});
    cr();
    const auto waiting = queued();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 0);
    EXPECT_EQ(waiting[0].bit, 0);
    EXPECT_EQ(waiting[0].word, 77);
    EXPECT_EQ(waiting[0].device, (morvek::out::DeviceRef{morvek::out::DeviceRef::Family::Mc, 0xA8, 999}));
}

// A pick was never output (ENT spends it): CR lets a yellow pick go as it
// lets a pink one go, undoing nothing; the next CR takes back the newest output.
TEST_F(OutputUndoTest, CrLetsAYellowPickGoAndTheNextCrUndoes) {
    paint("B7_3", C::ColorCyan);
    QTest::mouseClick(bit(7, 3), Qt::LeftButton);
    ASSERT_STREQ(colourName(bit(7, 3)->fill()), "Yellow");
    form->TD[3]->setText("2");
    paint("B3_2", C::ColorBlue);
    setHistory({"P1;D103:1"});
    cr();
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_STREQ(colourName(bit(7, 3)->fill()), "Cyan");
    EXPECT_EQ(form->TD[3]->text(), "2");
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:1"}));
    EXPECT_TRUE(queued().empty());
    cr();
    EXPECT_EQ(form->TD[3]->text(), "0");
    EXPECT_TRUE(form->FNames.isEmpty());
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].origin, morvek::out::Origin::Undo);
}

TEST_F(OutputUndoTest, NothingHappensWhileAnMcUdpReplyIsMissing) {
    setHistory({"P1;D103:1"});
    paint("B3_2", C::ColorBlue);
    form->TD[3]->setText("2");
    state().McUdpNoReply = 1;
    cr();
    EXPECT_EQ(form->FNames, QStringList({"P1;D103:1"}));
    EXPECT_EQ(form->TD[3]->text(), "2");
}

TEST_F(OutputUndoTest, ClearingTheHistoryEmptiesMemoAndFileAndLeavesNothingToUndo) {
    for (const char* button : {"OutDel", "Button1"}) {
        SCOPED_TRACE(button);
        setHistory({"P1;D103:1", "P1;D104-5"});
        state().Monitoring = 0;
        dialogs.answers.push_back(true);  // asked first
        if (QString(button) == "OutDel") form->OutDelClick(form->FindComponent(button));
        else QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_TRUE(form->FNames.isEmpty());
        EXPECT_TRUE(memoLines().isEmpty());
        WAIT_EQ(historyFileLines(), QStringList(), 2000);
        form->TD[3]->setText("2");
        paint("B3_2", C::ColorBlue);
        cr();
        EXPECT_EQ(form->TD[3]->text(), "2");
    }
    EXPECT_EQ(state().Monitoring, 1) << "Button1 resumes polling";
}

TEST_F(OutputUndoTest, OutputsOnAFullDiskKeepTheHistoryFileAndSaySoOnce) {
    destroyForm();
    const QByteArray before = morvek::files::joinLines({"P1;D200-7"});
    writeFile("FMorvekPLC2.txt", before);
    int saves = 0;
    FormOptions options = formOptions();
    options.saveSteps.flush = [&saves](QFileDevice& file) {
        ++saves;
        return flushOntoFullDisk(file);
    };
    createForm(options);
    showForm();
    connectMitsubishiRows();
    form->TD[3]->setText("0");
    form->TD[4]->setText("0");
    for (int row : {3, 4}) {
        QTest::mouseClick(bit(row, 1), Qt::LeftButton);
        QTest::mouseClick(form->BOK, Qt::LeftButton);
        takeWrite();
        ASSERT_WAIT_EQ(saves, row - 2, 2000);
    }
    EXPECT_TRUE(form->FNames.contains("P1;D104:0"));
    ASSERT_EQ(dialogs.messages.size(), 1) << "the second failed save is not told again";
    EXPECT_TRUE(dialogs.messages[0].contains(historyPath()));
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), before);
    // The window saves again as it closes: it must close while `saves` lives.
    destroyForm();
}

TEST_F(OutputUndoTest, TheHistoryFileAtShutdownHoldsTheLinesInForceNewestFirst) {
    form->TD[3]->setText("0");
    QTest::mouseClick(bit(3, 1), Qt::LeftButton);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    QCoreApplication::processEvents();
    landWrite(0);
    handOver(3, 1);  // read back: the operator's bit is on
    ASSERT_STREQ(colourName(bit(3, 1)->fill()), "Blue");
    QTest::mouseClick(bit(4, 3), Qt::LeftButton);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    landWrite(0);
    setHistory(form->FNames + QStringList{"P1;D200-7"});
    destroyForm();
    EXPECT_EQ(morvek::files::readLines(historyPath()), QStringList({"P1;D104:2", "P1;D103:0", "P1;D200-7"}));
}

}  // namespace
