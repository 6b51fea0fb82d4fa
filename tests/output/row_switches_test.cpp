// Routing rows 9..16 to the second PLC and back, through the real window.

#include "output/output_window_fixture.h"

namespace {

class RowSwitchesTest : public OutputWindowTest {
protected:
    // PLC1 Mitsubishi with rows D0..D15 (hex captions), PLC2 Omron whose rows
    // 9..16 would show channels 108..115.
    void SetUp() override {
        OutputWindowTest::SetUp();
        monitorMitsubishi();
        // The tests expect rows switched to this Omron PLC2 to show decimal captions, while rows
        // on the Mitsubishi PLC1 keep hex ones.
        state().Plc2Omron = 1;
        for (int n = 1; n <= RowCount; ++n) {
            // Row n gets D(n-1): row 1 is D0 and row 16 is D15.
            setDevice(n, QStringLiteral("D%1").arg(n - 1));
            setCaptions(n, true);
        }
        // The start-device fill keeps PLC1's devices of rows 9..16 aside.
        for (int n = 9; n <= RowCount; ++n) {
            state().Plc1RowDevice[n] = QStringLiteral("D%1").arg(n - 1);
            // Row n keeps 100+n-1 for PLC2, so row 12 keeps "111", the text its field shows once
            // the row is switched to PLC2.
            state().Plc2RowDevice[n] = QString::number(100 + n - 1);
        }
    }
    // The switch is forced enabled and visible first so that a real mouse click reaches it,
    // whatever state the fixture left it in.
    void clickSwitch(OnOffSwitch* s) {
        s->setEnabled(true);
        s->setVisible(true);
        QTest::mouseClick(s, Qt::LeftButton);
    }
    // Joins a row's sixteen bit captions with commas, in column order 1..16, to compare with
    // hexCaptions or decimalCaptions.
    QString captionsOf(int row) {
        QStringList texts;
        for (int k = 1; k <= RowCount; ++k) texts << bit(row, k)->text();
        return texts.join(',');
    }
    // The two caption sets differ only from column 11 on, where hex shows A..F and decimal shows
    // 10..15.
    const QString hexCaptions = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F";
    const QString decimalCaptions = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
};

TEST_F(RowSwitchesTest, RowSwitchExchangesTheRowsDeviceBetweenThePlcs) {
    // Row 3 starts as the selected row, with a handed-over pick and an OUT text, so the test can
    // see the switch clear them.
    handOver(5, 3);
    state().PrevSelectedRow = 3;
    paint("Panel3", C::ColorBlack);
    form->OUTbit->setText("OUT D2:00");
    // PLC1's device for row 12 changed after SetUp, so the switch must keep "D20", not the filled
    // "D11", aside for PLC1.
    setDevice(12, "D20");  // typed by the operator since the fill

    clickSwitch(form->RowSwitch[12]);
    ASSERT_TRUE(form->RowSwitch[12]->isChecked());
    EXPECT_EQ(state().RowOnPlc2[12].load(), 1);
    EXPECT_EQ(state().Plc1RowDevice[12], "D20");
    // PLC2's kept device for row 12 is 100+12-1 = 111, and it replaces the field text.
    EXPECT_EQ(form->TDB[12]->text(), "111");
    EXPECT_EQ(rowDevice(12), "111");
    EXPECT_EQ(captionsOf(12), decimalCaptions);
    // Row 11 was not switched, so its hex captions stay.
    EXPECT_EQ(captionsOf(11), hexCaptions);
    // The grid starts over with row 12 selected.
    EXPECT_STREQ(colourName(fillOf("B5_1")), "Grey");
    EXPECT_EQ(form->TD[5]->text(), "0");
    EXPECT_EQ(form->OUTbit->text(), "");
    // Panel3, painted as the previous selection, turns Orange while Panel12 turns Black, because
    // the switched row is now the selected one.
    EXPECT_STREQ(colourName(fillOf("Panel3")), "Orange");
    EXPECT_STREQ(colourName(fillOf("Panel12")), "Black");
    EXPECT_EQ(state().SelectedRow.load(), 12);
    EXPECT_EQ(state().PrevSelectedRow.load(), 12);
    EXPECT_STREQ(colourName(form->BOK->fill()), "Grey");
    EXPECT_EQ(state().Monitoring.load(), 1);

    // The operator changes PLC2's device, then routes the row back.
    form->TDB[12]->setText("120");
    // Switching back keeps PLC2's edited "120" aside and brings back the "D20" PLC1 kept at the
    // first switch.
    clickSwitch(form->RowSwitch[12]);
    ASSERT_FALSE(form->RowSwitch[12]->isChecked());
    EXPECT_EQ(state().RowOnPlc2[12].load(), 0);
    EXPECT_EQ(state().Plc2RowDevice[12], "120");
    EXPECT_EQ(form->TDB[12]->text(), "D20");
    EXPECT_EQ(captionsOf(12), hexCaptions);
    EXPECT_STREQ(colourName(fillOf("Panel12")), "Black");  // switching off selects nothing new
    EXPECT_EQ(state().Monitoring.load(), 1);
}

TEST_F(RowSwitchesTest, AllRowsSwitchMovesOnlyRowsNotAlreadyThere) {
    // Row 12 is put on PLC2 through its own handler, and its PLC2 text is then edited to "200".
    // The all-rows switch must leave that text alone and move only the other seven rows.
    form->RowSwitch[12]->setIsChecked(true);
    form->Switch9Click(form->RowSwitch[12]);
    form->TDB[12]->setText("200");
    // TD10 painted blue, SW21 on and page 2 set up the side effects checked below: TD10 goes back
    // to White and page 2's history keeps the PLC1 devices.
    paint("TD10", C::ColorBlue);
    form->SW21->setIsChecked(true);
    state().CurrentPage = 2;

    clickSwitch(form->Switch1);
    for (int n = 9; n <= RowCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(form->RowSwitch[n]->isChecked());
        EXPECT_EQ(state().RowOnPlc2[n].load(), 1);
        // Every row but 12 shows its kept PLC2 device, so row 9 shows 108.
        EXPECT_EQ(form->TDB[n]->text(), n == 12 ? "200" : QString::number(100 + n - 1));
        EXPECT_EQ(state().Plc1RowDevice[n], QStringLiteral("D%1").arg(n - 1));
        EXPECT_EQ(captionsOf(n), decimalCaptions);
        // The history page keeps the rows' PLC1 devices.
        EXPECT_EQ(state().PageDevices[2][n], QStringLiteral("D%1").arg(n - 1));
    }
    EXPECT_STREQ(colourName(fillOf("TD10")), "White");
    EXPECT_STREQ(colourName(fillOf("Panel9")), "Black");
    // The all-rows switch leaves row 9, the first of the switched rows, selected, which is why
    // Panel9 is Black.
    EXPECT_EQ(state().SelectedRow.load(), 9);

    // A second click routes all rows 9..16 back, and "200" is now what PLC2 keeps for row 12.
    clickSwitch(form->Switch1);
    for (int n = 9; n <= RowCount; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(form->RowSwitch[n]->isChecked());
        EXPECT_EQ(state().RowOnPlc2[n].load(), 0);
        EXPECT_EQ(form->TDB[n]->text(), QStringLiteral("D%1").arg(n - 1));
        EXPECT_EQ(state().Plc2RowDevice[n], n == 12 ? "200" : QString::number(100 + n - 1));
        EXPECT_EQ(captionsOf(n), hexCaptions);
    }
    EXPECT_EQ(state().Monitoring.load(), 1);
}

TEST_F(RowSwitchesTest, SwitchingCancelsAPickOfAnOffBitButKeepsAnOnPicksColumn) {
    struct Case {
        const char* name;
        std::uint32_t pickFill;
        int rowAfter;  // the cancelled pick's row becomes the selected row
    };
    // Each case picks bit 6 of row 3 while row 1 is selected, then switches row 10 off; Pink marks
    // a picked off bit and Yellow a picked on bit.
    for (const Case& c : {Case{"off bit picked", C::ColorPink, 3}, Case{"on bit picked", C::ColorYellow, 1}}) {
        SCOPED_TRACE(c.name);
        paint("B3_6", c.pickFill);
        // The row's word holds the bit as the pick shows it.
        form->TD[3]->setText(c.pickFill == C::ColorPink ? "0" : "32");
        state().SelectedBit = "B3_6";
        state().SelectedBitColumn = 6;
        state().SelectedRow = 1;
        state().PrevSelectedRow = 1;
        // Switching off a row that is on PLC1 selects no row and shows the
        // PLC1 device kept aside, whatever the field held.
        setDevice(10, "D30");
        // The handler is called directly while row 10's switch is unchecked, so it runs as a
        // switch-off.
        form->Switch9Click(form->RowSwitch[10]);
        EXPECT_STREQ(colourName(fillOf("B3_6")), "Grey");
        EXPECT_EQ(state().SelectedBit, "");
        // A pick of an off bit is cancelled together with its column, which drops to 0; an on pick
        // keeps column 6.
        EXPECT_EQ(state().SelectedBitColumn.load(), c.pickFill == C::ColorPink ? 0 : 6);
        EXPECT_EQ(state().SelectedRow.load(), c.rowAfter);
        EXPECT_EQ(state().PrevSelectedRow.load(), c.rowAfter);
        EXPECT_EQ(form->TDB[10]->text(), "D9");
    }
}

// Each pass first routes rows to PLC2, either all of them or only row 14, and ResetGrid must undo
// both. The second pass starts from the state the first reset left.
TEST_F(RowSwitchesTest, GridResetRoutesEveryRowBackToPlc1) {
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "all rows switch" : "single row switch");
        if (all) {
            clickSwitch(form->Switch1);
        } else {
            clickSwitch(form->RowSwitch[14]);
        }
        form->ResetGrid();
        EXPECT_FALSE(form->Switch1->isChecked());
        for (int n = 9; n <= RowCount; ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(form->RowSwitch[n]->isChecked());
            EXPECT_EQ(state().RowOnPlc2[n].load(), 0);
            EXPECT_EQ(form->TDB[n]->text(), QStringLiteral("D%1").arg(n - 1));
        }
        // After the reset row 1 is selected and monitoring keeps running.
        EXPECT_EQ(state().SelectedRow.load(), 1);
        EXPECT_EQ(state().Monitoring.load(), 1);
    }
}

}  // namespace
