// Grid refresh through the real window: painting a row from the poll thread's
// hand-over, resetting the grid and toggling the numbering.

#include <QApplication>
#include <algorithm>

#include "output/output_window_fixture.h"

namespace {

// The rows are painted through the real window, so these tests read fills, captions and labels off
// the bit widgets.
class GridRefreshTest : public OutputWindowTest {
protected:
    // Sixteen Mitsubishi rows D0..D15, polled.
    void mitsubishiRows() {
        monitorMitsubishi();
        for (int n = 1; n <= RowCount; ++n) setDevice(n, QStringLiteral("D%1").arg(n - 1));
    }
    // Reads the row's sixteen bit fills from k = 16 down to 1, so the list starts with bit 15,
    // matching fillsWithOn.
    QStringList rowFills(int row) {
        QStringList fills;
        for (int k = 16; k >= 1; --k) fills << colourName(bit(row, k)->fill());
        return fills;
    }
    // Expected fills, bit 15 first: the listed bits on, all others off.
    static QStringList fillsWithOn(int row, std::initializer_list<int> onBits, const char* onColour = "Cyan") {
        QStringList fills;
        for (int k = 16; k >= 1; --k) {
            const bool on = std::find(onBits.begin(), onBits.end(), k) != onBits.end();
            // An off bit shows the row's stripe colour: grey on odd rows, white on even ones.
            fills << (on ? onColour : colourName(row % 2 ? MonitorState::ColorGrey : MonitorState::ColorWhite));
        }
        return fills;
    }
};

// ---------------------------------------------------------------------------
// Value change
// ---------------------------------------------------------------------------

TEST_F(GridRefreshTest, HandOverPaintsTheRowsBitsOnAndOff) {
    // Both an odd and an even row are run, because the off colour differs between them.
    for (int row : {3, 4}) {
        SCOPED_TRACE(row);
        freshForm();
        mitsubishiRows();
        form->Switch3->setIsChecked(true);
        state().SelectedRow = row;
        // 5 is binary 101, so bits 0 and 2 come on, which are columns k = 1 and 3.
        handOver(row, 5);
        EXPECT_EQ(rowFills(row), fillsWithOn(row, {1, 3}));
        EXPECT_EQ(rowValue(row), "5");
        EXPECT_STREQ(colourName(bit(row, 3)->textColor()), "Black");
        EXPECT_EQ(form->INBitL->text(), QStringLiteral("D%1:02").arg(row - 1));
        handOver(row, 4);
        EXPECT_EQ(rowFills(row), fillsWithOn(row, {3}));
        // The black text on an off bit is checked only on odd, grey rows.
        if (row % 2) {
            EXPECT_STREQ(colourName(bit(row, 1)->textColor()), "Black");
        }
        // Each bit is announced once, when it comes on.
        EXPECT_EQ(speech.spoken, QStringList({"0", "2"}));
        // Every bit at once, then none.
        handOver(row, 0xFFFF);
        EXPECT_EQ(rowFills(row), fillsWithOn(row, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        handOver(row, 0);
        EXPECT_EQ(rowFills(row), fillsWithOn(row, {}));
    }
}

TEST_F(GridRefreshTest, SelectedBitTurnsYellowWhenReadOnAndPinkWhenReadOff) {
    mitsubishiRows();
    setDevice(3, "D100");
    state().SelectedBit = "B3_6";
    state().SelectedRow = 3;
    paint("B3_6", C::ColorPink);
    // 32 + 1 sets bits 0 and 5. Column 6 is bit 5, the selected bit, so it reads on and turns
    // Yellow while bit 0 shows Cyan.
    handOver(3, 32 + 1);
    EXPECT_STREQ(colourName(fillOf("B3_6")), "Yellow");
    EXPECT_STREQ(colourName(fillOf("B3_1")), "Cyan");
    EXPECT_EQ(form->OUTbit->text(), "OUT D100:05");
    // ENT would switch it off, as the pick now shows.
    ASSERT_TRUE(morvek::output::PickOf(state()));
    EXPECT_FALSE(morvek::output::PickOf(state())->switchOn);
    // Value 1 clears bit 5, so the selected bit reads off. It turns Pink, the label switches from
    // OUT to RED, and the pick now asks to switch it on.
    handOver(3, 1);
    EXPECT_STREQ(colourName(fillOf("B3_6")), "Pink");
    EXPECT_EQ(form->OUTbit->text(), "RED D100:05");
    EXPECT_TRUE(morvek::output::PickOf(state())->switchOn);
}

// Typing into row 3's value field changes its text and hands the value to the row. Row 5 is
// repainted from RowBitsText "…011" (bits 0 and 1) only when Monitoring is set, and row 3's own
// bits stay off.
TEST_F(GridRefreshTest, AnyValueChangeRepaintsTheLastPolledRowOnlyWhileMonitoring) {
    struct Case {
        const char* name;
        bool monitoring;
        QStringList row5;
    };
    for (const Case& c : {Case{"not monitoring", false, fillsWithOn(5, {})},
                          Case{"monitoring", true, fillsWithOn(5, {1, 2})}}) {
        SCOPED_TRACE(c.name);
        freshForm();
        mitsubishiRows();
        {
            // LastPolledRow and RowBitsText are shared with the poll thread, so they are set under
            // the state's lock.
            std::lock_guard guard(state().lock);
            state().LastPolledRow = 5;
            state().RowBitsText = "0000000000000011";
        }
        state().Monitoring = c.monitoring;
        form->TD[3]->setFocus();
        QTest::keyClicks(form->TD[3], "7");
        EXPECT_NE(form->TD[3]->text(), "0");
        EXPECT_EQ(rowValue(3), form->TD[3]->text());
        EXPECT_EQ(rowFills(5), c.row5);
        EXPECT_EQ(rowFills(3), fillsWithOn(3, {}));
    }
}

// No maker is chosen in this fresh form, so the handed-over 5 never shows: the field and the row
// value stay "0".
TEST_F(GridRefreshTest, ValueFieldWithoutAMakerFallsBackToZero) {
    state().Monitoring = 1;
    handOver(3, 5);
    EXPECT_EQ(form->TD[3]->text(), "0");
    EXPECT_EQ(rowValue(3), "0");
    EXPECT_EQ(rowFills(3), fillsWithOn(3, {}));
}

TEST_F(GridRefreshTest, EmptyValueTextLeavesTheRowValue) {
    mitsubishiRows();
    handOver(3, 9);
    // 9 is binary 1001, bits 0 and 3. Clearing the field must not wipe that value or those bits.
    form->TD[3]->setText(QString());
    EXPECT_EQ(rowValue(3), "9");
    EXPECT_EQ(rowFills(3), fillsWithOn(3, {1, 4}));
}

// ---------------------------------------------------------------------------
// Grid reset
// ---------------------------------------------------------------------------

TEST_F(GridRefreshTest, ResetWhileMonitoringOnlyDropsTheSelection) {
    // While polling runs, a reset clears only the selection and its colours. Row 4's value 6 (bits
    // 1 and 2) repaints its former yellow bit Cyan. Other colours such as the Blue B6_1 and TD5
    // stay, and the values stay too.
    mitsubishiRows();
    handOver(4, 6);
    handOver(5, 1);
    paint("B3_6", C::ColorPink);
    bit(3, 6)->setTextColor(C::ColorBlack);
    paint("B4_2", C::ColorYellow);
    paint("B6_1", C::ColorBlue);
    paint("Panel3", C::ColorBlack);
    paint("TD5", C::ColorBlue);
    state().SelectedBit = "B3_6";
    state().SelectedRow = 3;
    state().SelectedBitColumn = 6;
    form->OUTbit->setText("RED D2:05");

    form->ResetGrid();

    EXPECT_STREQ(colourName(fillOf("B3_6")), "Grey");
    EXPECT_STREQ(colourName(bit(3, 6)->textColor()), "Black");
    EXPECT_EQ(rowFills(4), fillsWithOn(4, {2, 3}));  // the yellow one is plainly on now
    EXPECT_EQ(rowFills(5), fillsWithOn(5, {1}));
    EXPECT_STREQ(colourName(fillOf("B6_1")), "Blue");
    EXPECT_EQ(form->TD[4]->text(), "6");
    EXPECT_EQ(rowValue(5), "1");
    EXPECT_STREQ(colourName(fillOf("TD5")), "Blue");
    EXPECT_STREQ(colourName(fillOf("Panel1")), "Black");
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Orange");
    EXPECT_EQ(state().SelectedRow.load(), 1);
    EXPECT_EQ(state().PrevSelectedRow.load(), 1);
    EXPECT_EQ(state().SelectedBit, "");
    EXPECT_EQ(state().SelectedBitColumn.load(), 0);
    EXPECT_EQ(form->OUTbit->text(), "");
    EXPECT_EQ(form->INbit->text(), "");
    EXPECT_EQ(form->INBitL->text(), "");
    EXPECT_EQ(state().Monitoring.load(), 1);
    EXPECT_EQ(rowDevice(16), "D15");
}

TEST_F(GridRefreshTest, ResetWhileStoppedClearsEveryValueAndBit) {
    mitsubishiRows();
    // 0x8421 + n gives each row a different value with several bits on, so any bit left painted
    // after the reset shows.
    for (int n = 1; n <= RowCount; ++n) handOver(n, 0x8421 + n);
    paint("B3_6", C::ColorPink);
    paint("TD5", C::ColorBlue);
    state().Monitoring = 0;

    form->ResetGrid();

    for (int n = 1; n <= RowCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(form->TD[n]->text(), "0");
        EXPECT_EQ(rowValue(n), "0");
        EXPECT_EQ(rowFills(n), fillsWithOn(n, {}));
        EXPECT_STREQ(colourName(fillOf(QStringLiteral("TD%1").arg(n))), "White");
        if (n % 2) {
            EXPECT_STREQ(colourName(bit(n, 1)->textColor()), "Black");
        }
    }
    // The rows fit the maker: polling starts again with the devices kept.
    EXPECT_EQ(state().Monitoring.load(), 1);
    EXPECT_EQ(form->TDB[16]->text(), "D15");
}

// Only rows 1 and 16 vary between cases, and "Omron areas" fits although rows 2..15 hold X
// devices, so here those two rows decide the fit. A fit keeps the devices and restarts polling. A
// misfit empties every device field and RowDevice, which row 8 (X8) reveals.
TEST_F(GridRefreshTest, RowsThatDoNotFitPlc1sMakerAreDropped) {
    struct Case {
        const char* name;
        bool mitsubishi, omron;
        const char *first, *last;
        bool fits;
    };
    const Case cases[] = {
        {"Mitsubishi letters", true, false, "D0", "D15", true},
        {"Omron channels", false, true, "0", "15", true},
        {"Omron with X devices", false, true, "X0", "XF0", false},
        {"Mitsubishi with a channel", true, false, "D0", "15", false},
        {"Omron with a letter that is no area", false, true, "0", "B15", false},
        {"Omron areas", false, true, "D0", "A15", true},
        {"Omron with a lone area letter", false, true, "0", "D", false},
        {"last row empty", true, false, "D0", "", false},
        {"no maker", false, false, "D0", "D15", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        state().Plc1Mitsubishi = c.mitsubishi;
        state().Plc1Omron = c.omron;
        for (int n = 1; n <= RowCount; ++n) setDevice(n, QStringLiteral("X%1").arg(n));
        setDevice(1, c.first);
        setDevice(16, c.last);
        state().Monitoring = 0;

        form->ResetGrid();

        EXPECT_EQ(state().Monitoring.load(), c.fits ? 1 : 0);
        EXPECT_EQ(form->TDB[1]->text(), c.fits ? c.first : "");
        EXPECT_EQ(form->TDB[8]->text(), c.fits ? "X8" : "");
        EXPECT_EQ(rowDevice(8), c.fits ? "X8" : "");
    }
}

// With no maker, the reset clears RowOnPlc2 and RowValuePending only when no Keyence PLC1 is
// waiting to be restored. Otherwise those flags and the restore flag survive.
TEST_F(GridRefreshTest, ResetWithoutAMakerForgetsTheRowsUnlessAMakerIsToBeRestored) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "maker to be restored" : "nothing to restore");
        freshForm();
        for (int n = 1; n <= RowCount; ++n) setDevice(n, QStringLiteral("D%1").arg(n));
        state().RowOnPlc2[10] = 1;
        state().RowValuePending[4] = 1;
        state().PlcSwapped = 1;  // keeps the restore flag through the reset
        state().RestorePlc1Keyence = restore;
        form->ResetGrid();
        EXPECT_EQ(state().RowOnPlc2[10].load(), restore ? 1 : 0);
        EXPECT_EQ(state().RowValuePending[4].load(), restore ? 1 : 0);
        EXPECT_EQ(state().RestorePlc1Keyence.load(), restore ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Numbering
// ---------------------------------------------------------------------------

TEST_F(GridRefreshTest, NumberingToggleSwapsCaptionsAndLabelsAndBackAgain) {
    // Captions and row labels always show opposite bases: the labels in hex while the bit captions
    // are decimal, and the other way round after each click on FCH15.
    mitsubishiRows();
    auto captions = [&](int row) {
        QStringList texts;
        for (int k = 1; k <= RowCount; ++k) texts << bit(row, k)->text();
        return texts;
    };
    auto labels = [&] {
        QStringList texts;
        for (int k = 1; k <= RowCount; ++k) texts << form->Lab[k]->text();
        return texts;
    };
    const QStringList hex{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"};
    const QStringList decimal{"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                              "8", "9", "10", "11", "12", "13", "14", "15"};
    ASSERT_EQ(labels(), hex);
    ASSERT_EQ(captions(7), decimal);
    ASSERT_EQ(form->FCH15->text(), "0-F");

    // The click sets HexBitLabels, flips the button text, leaves the focus on a grey BOK and
    // leaves polling running.
    QTest::mouseClick(form->FCH15, Qt::LeftButton);
    EXPECT_EQ(state().HexBitLabels.load(), 1);
    EXPECT_EQ(form->FCH15->text(), "0-15");
    EXPECT_EQ(labels(), decimal);
    for (int r = 1; r <= RowCount; ++r) EXPECT_EQ(captions(r), hex) << "row " << r;
    EXPECT_STREQ(colourName(form->BOK->fill()), "Grey");
    EXPECT_EQ(QApplication::focusWidget(), form->BOK);
    EXPECT_EQ(state().Monitoring.load(), 1);

    QTest::mouseClick(form->FCH15, Qt::LeftButton);
    EXPECT_EQ(state().HexBitLabels.load(), 0);
    EXPECT_EQ(form->FCH15->text(), "0-F");
    EXPECT_EQ(labels(), hex);
    for (int r = 1; r <= RowCount; ++r) EXPECT_EQ(captions(r), decimal) << "row " << r;
}

}  // namespace
