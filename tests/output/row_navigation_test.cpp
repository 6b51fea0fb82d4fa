// The arrow, scroll and STOP buttons on the real window: the walk along a
// row and back, moves between rows with and without a bit, scrolling the
// rows one word, and STOP dropping a write the poll thread has not taken.

#include "output_window_fixture.h"

#include <QApplication>

namespace {

// Adds to the output window fixture a standard row layout and a way to read where the arrow walk
// currently stands.
class RowNavigationTest : public OutputWindowTest {
protected:
    // Mitsubishi rows D0..D15, every value 0, row `row` selected.
    void rowsReady(int row) {
        // Turns on Mitsubishi polling. Each row n shows D(n-1) with hex bit captions, and `row` is
        // stored as both the current and previous selection. Its panel is painted black and the
        // focus goes to ENT.
        monitorMitsubishi();
        for (int n = 1; n <= RowCount; ++n) {
            // For example, row 3 shows D2, which is why row 3's bits read "OUT D2:1" and "RED
            // D2:F" further down.
            setDevice(n, QStringLiteral("D%1").arg(n - 1));
            setCaptions(n, true);
        }
        state().SelectedRow = row;
        state().PrevSelectedRow = row;
        paint(QStringLiteral("Panel%1").arg(row), C::ColorBlack);
        form->BOK->setFocus();
    }

    // Where the walk stands: the selected bit, else the control with the focus.
    QString stop() const {
        // A selected bit name such as "B3_2" takes precedence. Otherwise the focused widget's
        // object name is used, or an empty string when nothing has focus.
        if (!form->State().SelectedBit.isEmpty()) return form->State().SelectedBit;
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }
};

// Twenty presses of the right arrow are made: sixteen bit stops from B3_16 down to B3_1, then TD3,
// TDB3, BOK, and round again to B3_16.
TEST_F(RowNavigationTest, RightWalksBitsValueFieldDeviceFieldEntAndRound) {
    rowsReady(3);
    // Button B<row>_<k> carries caption k-1, so B3_2 is bit 1.
    paint("B3_2", C::ColorCyan);  // bit 1 of row 3 is on
    QStringList expected;
    for (int bit = 16; bit >= 1; --bit) expected << QStringLiteral("B3_%1").arg(bit);
    expected << "TD3" << "TDB3" << "BOK" << "B3_16";
    QStringList stops;
    QList<int> monitoring;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::mouseClick(form->BRT, Qt::LeftButton);
        stops << stop();
        monitoring << state().Monitoring;
        // A bit that is on shows Yellow when picked and an OUT label. The off bit B3_16 (caption
        // F) shows a RED label.
        if (stops.last() == "B3_2") {
            EXPECT_EQ(fillOf("B3_2"), C::ColorYellow) << "a bit that is on is picked to go off";
            EXPECT_EQ(form->OUTbit->text(), "OUT D2:1");
        }
        if (stops.last() == "B3_16") {
            EXPECT_EQ(form->OUTbit->text(), "RED D2:F");
        }
    }
    EXPECT_EQ(stops, expected);
    // Index 16 is TD3, 17 is TDB3 and 18 is BOK, so polling is still off on the device field and
    // comes back on at ENT.
    EXPECT_EQ(monitoring.at(17), 0) << "polling stays stopped on the fields";
    EXPECT_EQ(monitoring.at(18), 1) << "and resumes at ENT";
    // Every bit passed over shows its own state again.
    EXPECT_EQ(fillOf("B3_2"), C::ColorCyan);
    EXPECT_EQ(fillOf("B3_1"), C::ColorGrey);
    // The walk ends on B3_16, so the bit column is left at 16.
    EXPECT_EQ(state().SelectedBitColumn, 16);
}

// From row 4, the left arrow stops at TDB4 and TD4, then B4_1 through B4_16. One more press past
// B4_16 releases the pick, clears the column to 0 and resumes polling.
TEST_F(RowNavigationTest, LeftWalksTheOtherWayAndResumesPollingPastBit15) {
    rowsReady(4);
    QStringList expected{"TDB4", "TD4"};
    for (int bit = 1; bit <= 16; ++bit) expected << QStringLiteral("B4_%1").arg(bit);
    QStringList stops;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::mouseClick(form->BLT, Qt::LeftButton);
        stops << stop();
    }
    EXPECT_EQ(stops, expected);
    EXPECT_EQ(state().Monitoring, 0);
    QTest::mouseClick(form->BLT, Qt::LeftButton);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_EQ(state().SelectedBitColumn, 0);
    EXPECT_EQ(fillOf("B4_16"), C::ColorWhite) << "released to the even row's off colour";
    EXPECT_TRUE(form->OUTbit->text().isEmpty());
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(RowNavigationTest, UpAndDownCarryTheBitColumnAndWrapRound) {
    struct Case {
        const char* name;
        const char* from;
        bool down;
        const char* to;
        int row;
    };
    const Case cases[] = {
        {"down from row 16 wraps to row 1", "B16_5", true, "B1_5", 1},
        {"up from row 1 wraps to row 16", "B1_5", false, "B16_5", 16},
        {"down", "B7_12", true, "B8_12", 8},
        {"up", "B7_12", false, "B6_12", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        // Reads the row from the bit name. For example, "B16_5" becomes "16_5", whose first
        // section is 16.
        const int fromRow = QString(c.from).mid(1).section('_', 0, 0).toInt();
        rowsReady(fromRow);
        state().SelectedBit = c.from;
        form->SelectBitButton();
        QTest::mouseClick(c.down ? form->BDN : form->BUP, Qt::LeftButton);
        EXPECT_EQ(state().SelectedBit, c.to);
        EXPECT_EQ(state().SelectedRow, c.row);
        EXPECT_EQ(state().PrevSelectedRow, c.row);
        EXPECT_EQ(fillOf(QStringLiteral("Panel%1").arg(c.row)), C::ColorBlack);
        // The row that was left turns orange and the new row turns black. The pick moves as a pink
        // bit in the same column, polling stays stopped and ENT keeps the focus.
        EXPECT_EQ(fillOf(QStringLiteral("Panel%1").arg(fromRow)), C::ColorOrange);
        EXPECT_EQ(fillOf(c.to), C::ColorPink);
        EXPECT_NE(fillOf(c.from), C::ColorPink);
        EXPECT_EQ(state().Monitoring, 0);
        EXPECT_TRUE(form->BOK->hasFocus());
    }
}

// With no bit picked, the arrows move the row with wrap-round (15 to 16, 16 to 1, 1 to 16) and
// leave polling on.
TEST_F(RowNavigationTest, WithoutABitUpAndDownMoveTheRowAndResumePolling) {
    rowsReady(15);
    QTest::mouseClick(form->BDN, Qt::LeftButton);
    EXPECT_EQ(state().SelectedRow, 16);
    EXPECT_EQ(fillOf("Panel16"), C::ColorBlack);
    EXPECT_EQ(fillOf("Panel15"), C::ColorOrange);
    EXPECT_EQ(state().Monitoring, 1);
    QTest::mouseClick(form->BDN, Qt::LeftButton);
    EXPECT_EQ(state().SelectedRow, 1);
    EXPECT_EQ(fillOf("Panel1"), C::ColorBlack);
    QTest::mouseClick(form->BUP, Qt::LeftButton);
    EXPECT_EQ(state().SelectedRow, 16);

    // A bit column with no bit selected (left by a scroll): the bit comes back in row 1.
    state().SelectedBitColumn = 9;
    QTest::mouseClick(form->BDN, Qt::LeftButton);
    EXPECT_EQ(state().SelectedBit, "B1_9");
    EXPECT_EQ(state().SelectedRow, 1);
    EXPECT_EQ(state().SelectedBitColumn, 0);

    // Without a maker the arrows only stop polling.
    state().clearPlc1Makers();
    state().Monitoring = 1;
    QTest::mouseClick(form->BDN, Qt::LeftButton);
    EXPECT_EQ(state().SelectedBit, "B1_9");
    EXPECT_EQ(state().Monitoring, 0);
}

TEST_F(RowNavigationTest, ScrollButtonsShiftTheRowsByOneWord) {
    struct Case {
        const char* name;
        bool up;
        const char* first;
        QStringList expectedEnds;  // rows 1, 2 and 16 afterwards
    };
    const Case cases[] = {
        {"up from D10", true, "D10", {"D9", "D10", "D24"}},
        {"up at X0 changes nothing", true, "X0", {"X0", "X10", "XF0"}},
        {"down from D10", false, "D10", {"D11", "D12", "D26"}},
        {"down from X0", false, "X0", {"X10", "X20", "X100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        rowsReady(5);
        // X devices count in hex, 16 per row, and D devices count in decimal, 1 per row. For
        // example, from X0 row 16 is 0 + 15 × 16 = 0xF0, which gives "XF0".
        const bool hex = QString(c.first).startsWith('X');
        for (int n = 1; n <= RowCount; ++n) {
            const int start = QString(c.first).mid(1).toInt(nullptr, hex ? 16 : 10);
            setDevice(n, QString(c.first).left(1) +
                             QString::number(start + (n - 1) * (hex ? 16 : 1), hex ? 16 : 10).toUpper());
            // Every row's last value is set to 7 so the test can see whether a scroll resets the
            // rows.
            state().RowLastValue[n] = 7;
        }
        state().SelectedBit = "B5_3";
        form->SelectBitButton();
        // Row 12 is put on PLC2; every case expects a scroll to return it to PLC1 in both the
        // state and its switch.
        state().RowOnPlc2[12] = 1;
        form->RowSwitch[12]->setIsChecked(true);

        // The scroll buttons start hidden: their handlers are run as a click would.
        if (c.up) form->BUTClick(form->BUT);
        else form->BDTClick(form->BDT);
        EXPECT_EQ(QStringList({form->TDB[1]->text(), form->TDB[2]->text(), form->TDB[16]->text()}), c.expectedEnds);
        EXPECT_EQ(rowDevice(1), c.expectedEnds[0]);
        EXPECT_EQ(rowDevice(16), c.expectedEnds[2]);
        EXPECT_EQ(state().Monitoring, 1);
        EXPECT_EQ(state().RowOnPlc2[12], 0);
        EXPECT_FALSE(form->RowSwitch[12]->isChecked());
        // A scroll counts as moved when row 1 changed. For example, up from D10 gives D9, and row
        // 16 goes from D25 to D24; up at X0 changes nothing, so the pick and the values stay.
        const bool moved = c.expectedEnds[0] != c.first;
        if (moved) {
            // After a scroll up the selection lands on row 1, and after a scroll down on row 16.
            const int edge = c.up ? 1 : 16;
            EXPECT_EQ(state().SelectedRow, edge);
            EXPECT_EQ(fillOf(QStringLiteral("Panel%1").arg(edge)), C::ColorBlack);
            EXPECT_TRUE(state().SelectedBit.isEmpty());
            EXPECT_EQ(fillOf("B5_3"), C::ColorGrey);
            EXPECT_EQ(state().RowLastValue[9], 0) << "every row is shown anew";
            EXPECT_EQ(state().RowValueUnread[9], 1) << "the values shown belong to the old devices";
        } else {
            EXPECT_EQ(state().SelectedBit, "B5_3");
            EXPECT_EQ(state().RowLastValue[9], 7);
        }
    }
}

TEST_F(RowNavigationTest, ScrollButtonsWithoutAMakerSayWhatToDo) {
    struct Case {
        bool setupMode;
        const char* message;
    };
    for (const Case& c : {Case{false, "PLC1 に接続してください。"},
                          Case{true, "アドレス、PORT入力してPLCを選択してください。"}}) {
        // The fixture's setup makes no maker choice, so each of the two scroll handlers shows the
        // same message, worded by SetupMode.
        dialogs.messages.clear();
        state().SetupMode = c.setupMode;
        form->BDTClick(form->BDT);
        form->BUTClick(form->BUT);
        EXPECT_EQ(dialogs.messages, QStringList({c.message, c.message}));
    }
}

TEST_F(RowNavigationTest, StopDropsAWriteThePollThreadHasNotTaken) {
    rowsReady(2);
    // Row 2 shows D1 with value 4. The pick is B2_1, which is bit 0, and ENT queues one write and
    // adds one history line.
    handOver(2, 4);
    state().SelectedBit.clear();
    QTest::mouseClick(form->BitButton[2][1], Qt::LeftButton);
    QTest::mouseClick(form->BOK, Qt::LeftButton);
    ASSERT_EQ(queued().size(), 1u);
    ASSERT_EQ(form->FNames.size(), 1);
    // The device is read before STOP because STOP empties the queue.
    const QString device = QString::fromStdString(queued()[0].deviceText);
    ASSERT_EQ(state().Monitoring, 1);
    // STOP removes the write and its line, clears the row's pending mark, stops polling, greys ENT
    // and gives ENT the focus.
    QTest::mouseClick(form->BST, Qt::LeftButton);
    EXPECT_TRUE(queued().empty());
    // The output was never made: its line goes with it, and the operator is told.
    EXPECT_TRUE(form->FNames.isEmpty());
    EXPECT_EQ(dialogs.messages,
              QStringList({QStringLiteral("送信前の出力（%1）を取り消しました。出力履歴には残しません。").arg(device)}));
    EXPECT_EQ(state().RowValuePending[2], 0);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_EQ(form->BOK->fill(), C::ColorGrey);
    EXPECT_TRUE(form->BOK->hasFocus());
}

// An undo names its device and PLC itself: STOP takes it back before any
// link has it, and its line stays for the next CR; a new device typed into
// its row leaves it on its way.
TEST_F(RowNavigationTest, StopTakesBackAnUndoNotYetSentAndKeepsItsLine) {
    rowsReady(2);
    handOver(2, 4);
    // "P1;D1-7" is a word line for D1, which row 2 shows, so CR queues word 7 as an undo and takes
    // the line out of the history.
    setHistory({"P1;D1-7"});
    QTest::mouseClick(form->BCR, Qt::LeftButton);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].origin, morvek::out::Origin::Undo);
    EXPECT_EQ(queued()[0].word, 7);
    EXPECT_TRUE(form->FNames.isEmpty()) << "the line leaves the history while its undo is on its way";

    dialogs.messages.clear();
    // Dropping the queued undo puts its line back so that a later CR can make the undo again.
    QTest::mouseClick(form->BST, Qt::LeftButton);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(form->FNames, QStringList({"P1;D1-7"}));
    EXPECT_EQ(dialogs.messages,
              QStringList({QStringLiteral("送信前の CR（D1 を元に戻す出力）を取り消しました。出力履歴に残します。")}));

    QTest::mouseClick(form->BCR, Qt::LeftButton);
    ASSERT_EQ(queued().size(), 1u);
    dialogs.messages.clear();
    // Typing D40 into row 2's device field and pressing Return changes the row's device. The
    // queued undo still names D1, and no message is shown.
    QTest::mouseClick(form->TDB[2], Qt::LeftButton);
    form->TDB[2]->selectAll();
    QTest::keyClicks(form->TDB[2], QStringLiteral("D40"));
    QTest::keyClick(form->TDB[2], Qt::Key_Return);
    ASSERT_EQ(rowDevice(2), QStringLiteral("D40"));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].deviceText, "D1");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

}  // namespace
