// Device entry typed into the real fields: "-count" ranges, ".bit" picks,
// the start-device fill, restoring an incomplete entry, the X/Y swap, the
// row selection by a click, and a changed device's unread value.

#include <string_view>

#include "entry_window_fixture.h"
#include "output/output_state.h"
#include "support/qt_wait.h"

namespace {

using morvek::grid::Maker;

// One table row of the range test: the maker for PLC1, the row whose field gets the keys, the keys
// typed, the sixteen row texts expected afterwards, and whether Enter reaches the window.
struct RangeCase {
    const char* name;
    Maker plc1;
    int row;
    const char* keys;
    QStringList expectedRows;  // all sixteen device fields afterwards
    bool enterReachesWindow;   // else the fill consumed Enter and ran ENT itself
};

// Builds the expected page by overlaying texts on the maker's default first page, starting at the
// 1-based fromRow. For example, fromRow 3 with four texts replaces list indexes 2 to 5 and keeps
// the other twelve defaults.
QStringList pageWith(Maker maker, int fromRow, const QStringList& texts) {
    const auto page = morvek::grid::DefaultFirstPage(maker);
    QStringList rows(page.begin(), page.end());
    for (int i = 0; i < texts.size(); ++i) rows[fromRow - 1 + i] = texts[i];
    return rows;
}

// Each case types a range into one row and presses Enter, then checks every field and the row
// devices. When the range is complete, the field runs ENT itself and consumes Enter. When it fills
// nothing (rows past 16, or a count no number holds), Enter goes on to the window's ENT. W1E-4
// from row 13 counts in hex (W1E, W1F, W20, W21) and ends exactly at row 16. Keyence X15-3 steps
// the digits before the last one (X15, X25, X35).
TEST_F(EntryWindowTest, RangeSuffixFillsFollowingRowsOrNothing) {
    const Maker M = Maker::Mitsubishi, K = Maker::Keyence, O = Maker::Omron;
    const RangeCase cases[] = {
        {"Mitsubishi D100-4 in row 3", M, 3, "d100-4", pageWith(M, 3, {"D100", "D101", "D102", "D103"}), false},
        {"Keyence X keeps its last digit", K, 1, "x15-3", pageWith(K, 1, {"X15", "X25", "X35"}), false},
        {"Omron channels", O, 2, "100-3", pageWith(O, 2, {"100", "101", "102"}), false},
        {"up to row 16 exactly", M, 13, "w1e-4", pageWith(M, 13, {"W1E", "W1F", "W20", "W21"}), false},
        {"passing row 16 fills nothing", M, 14, "x0-4", pageWith(M, 14, {"X0"}), true},
        {"a count no number holds fills nothing", M, 2, "d0-99999999999999999999999", pageWith(M, 2, {"D0"}),
         true},
        {"row 16 drops its suffix", M, 16, "d5-2", pageWith(M, 16, {"D5"}), false},
        {"count 0 fills no row", M, 4, "d9-0", pageWith(M, 4, {"D9"}), false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        useMaker(c.plc1);
        typeInto(form->TDB[c.row], c.keys);
        pressKey(form->TDB[c.row], Qt::Key_Return);
        EXPECT_EQ(deviceTexts(), c.expectedRows);
        // Checks each row's device one by one as well as the whole list, so a failure names the
        // row.
        for (int n = 1; n <= RowCount; ++n) EXPECT_EQ(rowDevice(n), c.expectedRows[n - 1]) << "row " << n;
        // entersAtWindow counts the Enter presses that reached the window, so it shows who ran
        // ENT.
        EXPECT_EQ(entersAtWindow, c.enterReachesWindow ? 1 : 0);
        // Exactly one ENT either way: the rows are complete, so it resumes polling.
        EXPECT_EQ(state().Monitoring, 1);
        EXPECT_TRUE(form->BOK->hasFocus());
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
}

// A range that starts on a row shown on PLC2 uses PLC2's maker rule for every row it fills. It
// moves those rows to PLC2 and keeps their PLC1 device for a later return. A PLC1 range moves the
// rows it covers back to PLC1 and keeps their PLC2 device.
TEST_F(EntryWindowTest, RangeOverRowsNineToSixteenTakesThemToTheTypedRowsPlc) {
    useMaker(Maker::Mitsubishi);
    setPlc2Maker(Maker::Keyence);
    // Row 10 shows PLC2 (Keyence); rows 11 and 12 are still on PLC1.
    state().RowOnPlc2[10] = 1;
    form->RowSwitch[10]->setIsChecked(true);
    typeInto(form->TDB[10], "x15-3");
    pressKey(form->TDB[10], Qt::Key_Return);
    EXPECT_EQ(deviceTexts().mid(9, 3), QStringList({"X15", "X25", "X35"})) << "filled by Keyence's rule";
    for (int row : {11, 12}) {
        EXPECT_EQ(state().RowOnPlc2[row], 1) << row;
        EXPECT_TRUE(form->RowSwitch[row]->isChecked()) << row;
    }
    // XA0 is row 11's Mitsubishi default, still stored although the row now shows X25.
    EXPECT_EQ(state().Plc1RowDevice[11], "XA0") << "the PLC1 device is kept for the row's return";
    EXPECT_TRUE(form->Switch1->isChecked());

    // A PLC1 range from row 8 brings row 9 and 10 back to PLC1.
    state().RowOnPlc2[9] = 1;
    form->RowSwitch[9]->setIsChecked(true);
    // Row 8 is on PLC1, so D0-3 fills rows 8 to 10 with Mitsubishi D words.
    typeInto(form->TDB[8], "d0-3");
    pressKey(form->TDB[8], Qt::Key_Return);
    EXPECT_EQ(deviceTexts().mid(7, 3), QStringList({"D0", "D1", "D2"}));
    EXPECT_EQ(state().RowOnPlc2[9], 0);
    EXPECT_EQ(state().RowOnPlc2[10], 0);
    EXPECT_FALSE(form->RowSwitch[10]->isChecked());
    EXPECT_EQ(state().Plc2RowDevice[10], "X15");
    // Switch1 is checked after the PLC2 range and unchecked after the PLC1 range.
    EXPECT_FALSE(form->Switch1->isChecked());
}

// With windowRunsEnt off, the test sees the pick before ENT runs. Each case sets a device and a
// shown value, then types a ".bit" suffix. The field drops the suffix and selects button
// B<row>_<bit+1>. The button turns pink with mode RD when that bit of the shown value is off, and
// yellow with mode YE when it is on. ".a" on W10 is bit 10 (B5_11), and so is ".10" on D100. Value
// 0x8000 has bit 15 on, so W0.F gives yellow.
TEST_F(EntryWindowTest, BitSuffixPicksTheBitInTheModeOfItsState) {
    windowRunsEnt = false;  // the pick itself, before ENT
    struct Case {
        const char* name;
        int row;
        const char* device;
        int value;
        const char* suffix;
        const char* bitName;
        std::uint32_t colour;
        const char* mode;
    };
    const Case cases[] = {
        {"W10.A picks bit 10, off", 5, "W10", 0, ".a", "B5_11", C::ColorPink, "RD"},
        {"decimal bit of a D device", 4, "D100", 0, ".10", "B4_11", C::ColorPink, "RD"},
        {"a bit that is on is picked to go off", 3, "D100", 1, ".0", "B3_1", C::ColorYellow, "YE"},
        {"bit 15", 6, "W0", 0x8000, ".F", "B6_16", C::ColorYellow, "YE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useMaker(Maker::Mitsubishi);
        form->TDB[c.row]->setText(c.device);
        showValue(c.row, c.value);
        appendTo(form->TDB[c.row], c.suffix);
        pressKey(form->TDB[c.row], Qt::Key_Return);
        EXPECT_EQ(form->TDB[c.row]->text(), c.device);
        EXPECT_EQ(state().SelectedBit, c.bitName);
        EXPECT_EQ(fillOf(c.bitName), c.colour);
        // Off is switched on by ENT, on is switched off.
        ASSERT_TRUE(morvek::output::PickOf(state()));
        // PickOf's switchOn is true exactly for the RD cases, i.e. when ENT would switch the bit
        // on.
        EXPECT_EQ(morvek::output::PickOf(state())->switchOn, std::string_view(c.mode) == "RD");
        EXPECT_EQ(state().SelectedRow, c.row);
        EXPECT_EQ(entersAtWindow, 1) << "Enter goes on to the window's ENT";
        // A suffix leaves the device unchanged, so the row's value stays readable.
        EXPECT_EQ(state().RowValueUnread[c.row], 0) << "the device itself did not change";
    }
    // A second pick drops the first one.
    appendTo(form->TDB[2], ".3");
    pressKey(form->TDB[2], Qt::Key_Return);
    EXPECT_EQ(state().SelectedBit, "B2_4");
    EXPECT_EQ(fillOf("B6_16"), C::ColorCyan);
}

// A suffix outside 0 to 15, or one that is not a plain number, shows one conversion message
// quoting the uppercased suffix. The field keeps the device part before the dot, for example
// "w10.ff" leaves "W10". The key event ends in the field.
TEST_F(EntryWindowTest, BitSuffixThatIsNoBit0To15IsRefusedAsAConversionError) {
    windowRunsEnt = false;
    const struct {
        const char* keys;
        const char* message;
    } cases[] = {
        {"w10.ff", "'FF' is not a valid integer value"},
        {"d100.16", "'16' is not a valid integer value"},
        {"d100.-1", "'-1' is not a valid integer value"},
        {"d100.3-2", "'3-2' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        useMaker(Maker::Mitsubishi);
        typeInto(form->TDB[2], c.keys);
        pressKey(form->TDB[2], Qt::Key_Return);
        EXPECT_EQ(dialogs.messages, QStringList({c.message}));
        EXPECT_TRUE(state().SelectedBit.isEmpty());
        // section(0, 0) takes the text before the first dot, so "d100.3-2" is expected as "D100".
        EXPECT_EQ(form->TDB[2]->text(), QString(c.keys).toUpper().section(QLatin1Char('.'), 0, 0))
            << "the field keeps the device part";
        EXPECT_EQ(entersAtWindow, 0) << "the failed event ends there";
    }
}

// Row 3 starts as X20 under Mitsubishi and as 2 under Omron. A lone letter or an empty field is
// put back when the focus moves away. A complete device such as "d7" is kept, uppercased.
TEST_F(EntryWindowTest, LeavingAnIncompleteFieldRestoresItsText) {
    struct Case {
        Maker maker;
        const char* keys;
        const char* expected;
    };
    const Case cases[] = {
        {Maker::Mitsubishi, "x", "X20"},  // a lone letter
        {Maker::Mitsubishi, "", "X20"},
        {Maker::Omron, "", "2"},
        {Maker::Mitsubishi, "d7", "D7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        useMaker(c.maker);
        // The row is selected first, as after a click on it.
        state().SelectedRow = 3;
        replaceText(form->TDB[3], c.keys);
        form->TDB[4]->setFocus();
        EXPECT_EQ(form->TDB[3]->text(), c.expected);
        EXPECT_EQ(rowDevice(3), c.expected);
    }
}

// D16777215 is accepted and D16777216 is refused. On refusal the row keeps its old device (X10)
// and is not marked unread.
TEST_F(EntryWindowTest, ADeviceNumberNoFrameCarriesIsRefused) {
    useMaker(Maker::Mitsubishi);
    replaceText(form->TDB[2], "d16777216");
    form->TDB[4]->setFocus();
    EXPECT_EQ(dialogs.messages, QStringList({"'D16777216' is not a valid integer value"}));
    EXPECT_EQ(form->TDB[2]->text(), "X10");
    EXPECT_EQ(rowDevice(2), "X10");
    EXPECT_EQ(state().RowValueUnread[2], 0);

    // The largest D word is taken.
    dialogs.messages.clear();
    typeInto(form->TDB[2], "d16777215");
    form->TDB[4]->setFocus();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(rowDevice(2), "D16777215");

    // A range that would run past the largest word fills nothing.
    typeInto(form->TDB[5], "d16777214-4");
    pressKey(form->TDB[5], Qt::Key_Return);
    EXPECT_EQ(dialogs.messages, QStringList({"'D16777216' is not a valid integer value"}));
    EXPECT_EQ(deviceTexts().mid(4, 4), QStringList({"D16777214", "X50", "X60", "X70"}));

    // Omron channels end at 65535.
    useMaker(Maker::Omron);
    replaceText(form->TDB[2], "65536");
    form->TDB[4]->setFocus();
    EXPECT_EQ(dialogs.messages, QStringList({"'65536' is not a valid integer value"}));
    EXPECT_EQ(rowDevice(2), "1");
}

// A start-device case: the maker, the typed start, the expected rows 1 to 3 and the expected row
// 16.
struct StartCase {
    const char* name;
    Maker maker;
    const char* start;
    QStringList first;  // rows 1..3
    const char* row16;
};

// Enter in the start field fills rows 1 to 16 by the maker's step, stores them as PLC1 devices,
// lets the key reach the window and resumes polling. Mitsubishi X1F0 steps by 0x10, so row 16 is
// 0x1F0 + 15 × 0x10 = X2E0. Keyence X5 steps the digits before the last one, so row 16 is X155.
TEST_F(EntryWindowTest, StartDeviceFillsAllSixteenRows) {
    const StartCase cases[] = {
        {"Mitsubishi X1F0", Maker::Mitsubishi, "x1f0", {"X1F0", "X200", "X210"}, "X2E0"},
        {"Keyence D0", Maker::Keyence, "d0", {"D0", "D1", "D2"}, "D15"},
        {"Keyence X5", Maker::Keyence, "x5", {"X5", "X15", "X25"}, "X155"},
        {"Omron 100", Maker::Omron, "100", {"100", "101", "102"}, "115"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        useMaker(c.maker);
        typeInto(form->TDB0, c.start);
        pressKey(form->TDB0, Qt::Key_Return);
        EXPECT_EQ(deviceTexts().mid(0, 3), c.first);
        EXPECT_EQ(form->TDB[16]->text(), c.row16);
        EXPECT_EQ(rowDevice(16), c.row16);
        EXPECT_EQ(state().Plc1RowDevice[16], c.row16);
        EXPECT_EQ(entersAtWindow, 1) << "the key goes on to the window";
        EXPECT_EQ(state().Monitoring, 1);
        EXPECT_TRUE(form->BOK->hasFocus());
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
}

// Start texts that fill no row leave all sixteen fields as they were. The field text is checked
// only in the case without a message, where the unknown letter empties it. XFFFFF0 fails on
// X1000000, the first device past the end, so no row is filled.
TEST_F(EntryWindowTest, StartDeviceThatFillsNothing) {
    struct Case {
        const char* name;
        Maker maker;
        const char* text;  // set by code: the typing filter would refuse it
        const char* fieldAfter;
        const char* message;
    };
    const Case cases[] = {
        {"unknown letter empties the field", Maker::Mitsubishi, "Q100", "", nullptr},
        {"page form under Omron", Maker::Omron, "P3", "P3", "'P3' is not a valid integer value"},
        {"beyond the last word", Maker::Mitsubishi, "XFFFFF0", "XFFFFF0", "'X1000000' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useMaker(c.maker);
        const QStringList before = deviceTexts();
        // The field has the focus before setText, so the text is changed as if edited in place.
        form->TDB0->setFocus();
        form->TDB0->setText(c.text);
        pressKey(form->TDB0, Qt::Key_Return);
        EXPECT_EQ(deviceTexts(), before);
        EXPECT_EQ(dialogs.messages, c.message ? QStringList({c.message}) : QStringList());
        if (!c.message) {
            EXPECT_EQ(form->TDB0->text(), c.fieldAfter);
        }
    }
}

// BXY turns X into Y in the focused field, keeps the focus there and puts the caret at the end (3
// for "Y10"). It leaves other letters such as D as they are. In a row field it acts on the
// selected row, turning row 4's X30 into Y30. It is disabled once the focus leaves the device
// fields.
TEST_F(EntryWindowTest, XYSwapActsOnTheFieldBeingEdited) {
    useMaker(Maker::Mitsubishi);
    form->TDB0->setFocus();
    form->TDB0->setText("X10");
    EXPECT_TRUE(form->BXY->isEnabled());
    EXPECT_TRUE(form->TDB0->hasFocus());
    QTest::mouseClick(form->BXY, Qt::LeftButton);
    EXPECT_EQ(form->TDB0->text(), "Y10");
    EXPECT_TRUE(form->TDB0->hasFocus()) << "the button never takes the focus";
    EXPECT_EQ(form->TDB0->cursorPosition(), 3);
    form->TDB0->setText("D10");
    QTest::mouseClick(form->BXY, Qt::LeftButton);
    EXPECT_EQ(form->TDB0->text(), "D10");

    // In a row device field: the selected row's.
    state().SelectedRow = 4;
    form->TDB[4]->setFocus();
    QTest::mouseClick(form->BXY, Qt::LeftButton);
    EXPECT_EQ(form->TDB[4]->text(), "Y30");
    form->BOK->setFocus();
    EXPECT_FALSE(form->BXY->isEnabled());
}

// A click on row 3's device field selects it: Panel3 turns black and the old selection's Panel2
// returns to orange. Polling stops, shown by BOK's grey fill, and the picked bit B5_1 is dropped.
// An earlier output's preview in row 5 and its pending read-back are left alone, because the pick
// was never output.
TEST_F(EntryWindowTest, ClickingADeviceFieldSelectsItsRowAndDropsAPick) {
    useMaker(Maker::Mitsubishi);
    state().Monitoring = 1;
    showValue(5, 4);
    // An earlier output's preview (4 -> 5) waits for its read-back while
    // bit 0 of row 5 is picked.
    state().SelectedBit = "B5_1";
    state().PrevSelectedRow = 2;
    styleOf(form->BitButton[5][1])->setFill(C::ColorPink);
    form->TD[5]->setText("5");
    state().RowValuePending[5] = 1;

    QTest::mouseClick(form->TDB[3], Qt::LeftButton);
    EXPECT_EQ(state().SelectedRow, 3);
    EXPECT_EQ(state().PrevSelectedRow, 3);
    EXPECT_EQ(fillOf("Panel3"), C::ColorBlack);
    EXPECT_EQ(fillOf("Panel2"), C::ColorOrange);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_EQ(form->BOK->fill(), C::ColorGrey);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_EQ(fillOf("B5_1"), C::ColorGrey);
    EXPECT_EQ(form->TD[5]->text(), "5") << "the earlier output's preview stays: the pick was never output";
    EXPECT_EQ(state().RowValuePending[5], 1);
}

// Each arrow moves the focus out of row 3's device field without changing its X20. Left goes to
// the row's value field, and Up and Down go to BUP and BDN. Only Right, which goes to BOK, leaves
// polling on.
TEST_F(EntryWindowTest, ArrowKeysInADeviceFieldLeaveIt) {
    useMaker(Maker::Mitsubishi);
    state().SelectedRow = 3;
    struct Case {
        Qt::Key key;
        QWidget* focus;
        int monitoring;
    };
    const Case cases[] = {
        {Qt::Key_Left, form->TD[3], 0},
        {Qt::Key_Right, form->BOK, 1},
        {Qt::Key_Up, form->BUP, 0},
        {Qt::Key_Down, form->BDN, 0},
    };
    for (const Case& c : cases) {
        // The trace names the widget that should take the focus.
        SCOPED_TRACE(c.focus->objectName().toStdString());
        form->TDB[3]->setFocus();
        pressKey(form->TDB[3], c.key);
        EXPECT_TRUE(c.focus->hasFocus());
        EXPECT_EQ(state().Monitoring, c.monitoring);
        EXPECT_EQ(form->TDB[3]->text(), "X20");
    }
}

// A device change marks the row's value unread: the value shown is the old
// device's, so ENT neither writes it to the new device nor builds a bit
// output or an undo line on it.
TEST_F(EntryWindowTest, AChangedDeviceNeverReceivesTheOldDevicesValue) {
    // The Up key leaves the field and commits D200, which marks the row unread while the shown 5
    // still belongs to D100.
    useMaker(Maker::Mitsubishi);
    form->TDB[3]->setText("D100");
    showValue(3, 5);
    replaceText(form->TDB[3], "d200");
    pressKey(form->TDB[3], Qt::Key_Up);
    EXPECT_EQ(rowDevice(3), "D200");
    EXPECT_EQ(state().RowValueUnread[3], 1);

    state().SelectedRow = 3;
    // ENT with an unread row sends nothing but resumes polling.
    form->BOKClick(form->BOK);
    EXPECT_TRUE(state().Writes.empty()) << "no write of 5 into D200";
    EXPECT_EQ(state().Monitoring, 1) << "ENT resumes polling";

    // A bit picked on it gets no preview and no history line either.
    windowRunsEnt = false;
    // A bit picked on the unread row is selected but gets no preview or history line.
    appendTo(form->TDB[3], ".2");
    pressKey(form->TDB[3], Qt::Key_Return);
    EXPECT_EQ(state().SelectedBit, "B3_3");
    form->BOKClick(form->BOK);
    EXPECT_EQ(form->TD[3]->text(), "5");
    EXPECT_TRUE(form->FNames.isEmpty());
    EXPECT_TRUE(state().Writes.empty());

    // Entering the same device again is no change.
    form->TDB[7]->setText("D7");
    state().RowValueUnread[7] = 0;
    replaceText(form->TDB[7], "d7");
    form->BOK->setFocus();
    EXPECT_EQ(state().RowValueUnread[7], 0);
}

// ENT hands unresolved entries back to the fields with an Enter key: the
// start device when rows 1 and 16 are empty, a row that still has a suffix.
TEST_F(EntryWindowTest, EntResolvesTheStartDeviceAndASuffixLeftInAField) {
    // After clearing every row, ENT passes the start device D0 to its field. Because that runs
    // through a later Enter, WAIT_EQ polls for up to 2000 ms until row 16 shows D15.
    useMaker(Maker::Mitsubishi);
    for (int n = 1; n <= RowCount; ++n) form->TDB[n]->setText(QString());
    form->TDB0->setText("D0");
    form->BOKClick(form->BOK);
    WAIT_EQ(form->TDB[16]->text(), QString("D15"), 2000);
    EXPECT_EQ(form->TDB[1]->text(), "D0");

    // Row 3's suffix is resolved by the next ENT. It fills row 4 with W20, and row 5 keeps D4 from
    // the earlier start fill.
    form->TDB[3]->setText("W1F-2");  // as a preset might leave it
    form->BOKClick(form->BOK);
    WAIT_EQ(form->TDB[4]->text(), QString("W20"), 2000);
    EXPECT_EQ(form->TDB[3]->text(), "W1F");
    EXPECT_EQ(form->TDB[5]->text(), "D4");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// With SKBON and SINB checked, a click on any of the three fields shows KEYP and hides Panel18. It
// also records the field's name in FocusedField and raises that field's editing flag. Moving the
// focus to BOK undoes all three. Panel18 is hidden at the end of each pass and was shown before
// the loop.
TEST_F(EntryWindowTest, WithTheKeypadSwitchOnAClickedFieldIsServedByTheKeypad) {
    useMaker(Maker::Mitsubishi);
    form->SKBON->setIsChecked(true);
    form->SINB->setIsChecked(true);
    form->Panel18->show();
    struct Case {
        StyledEdit* field;
        MonitorState::Flag* editing;
    };
    for (const Case& c : {Case{form->TDB[2], &state().EditingTDB}, Case{form->TD[2], &state().EditingTD},
                          Case{form->TDB0, &state().EditingTDB0}}) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        QTest::mouseClick(c.field, Qt::LeftButton);
        EXPECT_TRUE(form->KEYP->isVisible());
        EXPECT_FALSE(form->Panel18->isVisible());
        EXPECT_EQ(state().FocusedField, c.field->objectName());
        EXPECT_EQ(c.editing->load(), 1);
        form->BOK->setFocus();
        EXPECT_FALSE(form->KEYP->isVisible());
        EXPECT_EQ(c.editing->load(), 0);
        EXPECT_TRUE(state().FocusedField.isEmpty());
        form->Panel18->hide();
    }
    // Without the switch, or without a maker, the keypad stays hidden.
    form->SKBON->setIsChecked(false);
    // With SKBON unchecked, the same click leaves KEYP hidden.
    QTest::mouseClick(form->TDB[2], Qt::LeftButton);
    EXPECT_FALSE(form->KEYP->isVisible());
}

}  // namespace
