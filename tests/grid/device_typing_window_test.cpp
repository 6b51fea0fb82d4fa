// The typing filters of the device fields, driven by key events into the
// real fields: each row kind follows its maker, the caret ends at the end,
// and text set by code is left alone.

#include "grid_window_fixture.h"

namespace {

using morvek::grid::Maker;

// One row case: the makers of PLC1 and PLC2, the row 1..16 whose field gets the keys, that row's
// PLC2 switch, the keys typed at the end and the text the field must then hold.
struct RowTypingCase {
    const char* name;
    Maker plc1;
    Maker plc2;
    int row;
    // Only rows 9..16 follow this flag: in "row 8 ignores its PLC2 byte" row 8 is switched to an
    // Omron PLC2 and still takes Mitsubishi's X1.
    bool rowOnPlc2;
    const char* keys;
    const char* expected;
};

// Besides the text, each case checks that the caret ends at the end, that the row's device follows
// the field, and that no dialog message was raised while typing.
TEST_F(GridWindowTest, RowFieldsKeepTypingInsideTheRowMakersSyntax) {
    const Maker M = Maker::Mitsubishi, K = Maker::Keyence, O = Maker::Omron, N = Maker::None;
    const RowTypingCase cases[] = {
        // Rows 1..8: PLC1's maker.
        {"Mitsubishi hex X", M, N, 1, false, "x1f", "X1F"},
        {"Mitsubishi unknown letter", M, N, 2, false, "q", ""},
        {"Mitsubishi special relay", M, N, 2, false, "sm4a", "SM4"},
        {"Keyence has no M", K, N, 2, false, "m1", ""},
        {"Omron DM word", O, N, 3, false, "d0100", "D100"},
        {"Mitsubishi D is decimal", M, N, 3, false, "d1a", "D1"},
        {"Mitsubishi X00", M, N, 4, false, "x00", "X0"},
        {"Mitsubishi X007", M, N, 5, false, "x007", "X7"},
        {"Mitsubishi X0A", M, N, 6, false, "x0a", "XA"},
        {"Mitsubishi zero with count", M, N, 7, false, "x0-4", "X0-4"},
        {"Mitsubishi D bit must be decimal", M, N, 8, false, "d100.a", "D100."},
        {"Mitsubishi D decimal bit", M, N, 1, false, "d100.10", "D100.10"},
        {"Mitsubishi W hex bit", M, N, 2, false, "w10.a", "W10.A"},
        {"Keyence X is decimal", K, N, 3, false, "x1a", "X1"},
        {"Keyence W is hex", K, N, 4, false, "w1a", "W1A"},
        {"Keyence B0F", K, N, 5, false, "b0f", "BF"},
        {"Omron letter refused", O, N, 6, false, "x", ""},
        {"Omron leading zeros", O, N, 7, false, "0012", "12"},
        {"Omron channel 0 with bit", O, N, 8, false, "0.5", "0.5"},
        {"Omron channel 0 with count", O, N, 1, false, "0-3", "0-3"},
        {"no maker empties a row", N, N, 2, false, "x1", ""},
        {"row 8 ignores its PLC2 byte", M, O, 8, true, "x1", "X1"},
        // Rows 9..16: the row maker.
        {"row on PLC1", M, O, 9, false, "x1f", "X1F"},
        {"row on PLC2 Omron", M, O, 9, true, "x12", "12"},
        {"row on PLC2 Keyence", O, K, 16, true, "x1a", "X1"},
        {"row on PLC2 Mitsubishi", K, M, 13, true, "x1a", "X1A"},
        {"row on PLC2 without maker: only upper case", M, N, 12, true, "m?x", "M?X"},
        {"no PLC1 maker empties a PLC2 row", N, M, 10, true, "x1", ""},
        {"no maker empties row 16", N, N, 16, false, "1", ""},
    };
    for (const RowTypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        setPlc1Maker(c.plc1);
        setPlc2Maker(c.plc2);
        // Every row's PLC2 switch is cleared first, so a flag left by an earlier case (row 9 in
        // "row on PLC2 Omron") cannot change the maker of a row in a later one; then only this
        // case's row gets its flag.
        for (int n = 1; n <= RowCount; ++n) form->State().RowOnPlc2[n] = 0;
        form->State().RowOnPlc2[c.row] = c.rowOnPlc2;

        StyledEdit* field = form->TDB[c.row];
        typeInto(field, c.keys);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->cursorPosition(), field->text().size());
        // The device held for the row must equal the filtered text, not the raw keys: after
        // "d0100" on Omron both are D100.
        EXPECT_EQ(rowDevice(c.row), c.expected);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    }
}

// A start-device case: historySwitch drives SW21, plcSwapped drives State().PlcSwapped, and
// sameAddresses decides whether TIP2 gets TIP's text.
struct StartTypingCase {
    const char* name;
    Maker plc1;
    bool historySwitch;
    bool plcSwapped;
    bool sameAddresses;  // TIP and TIP2 hold the same text
    const char* keys;
    const char* expected;
};

// The page form P1..P10 is taken when the history switch is on and the PLCs are not swapped, or
// when they are swapped and both addresses are equal; "swapped, other addresses" shows that the
// history switch alone does not bring it back. Outside it, a typed "." or "-" goes key by key, so
// "x10.1" ends as X101.
TEST_F(GridWindowTest, StartDeviceFieldKeepsTypingInsidePlc1sSyntax) {
    const Maker M = Maker::Mitsubishi, K = Maker::Keyence, O = Maker::Omron, N = Maker::None;
    const StartTypingCase cases[] = {
        {"Mitsubishi takes no count", M, false, false, false, "x10-", "X10"},
        {"Mitsubishi takes no bit", M, false, false, false, "x10.1", "X101"},
        {"Mitsubishi hex", M, false, false, false, "x1f", "X1F"},
        {"Mitsubishi D decimal", M, false, false, false, "d1a", "D1"},
        {"leading zeros stay", M, false, false, false, "x007", "X007"},
        {"Keyence X decimal", K, false, false, false, "x1a", "X1"},
        {"Keyence W hex", K, false, false, false, "w1a", "W1A"},
        {"Omron letter refused", O, false, false, false, "x5", "5"},
        {"Omron zeros stay, no bit", O, false, false, false, "00.12", "0012"},
        {"no maker: only upper case", N, false, false, false, "x1g", "X1G"},
        {"history on: page 7", M, true, false, false, "p7", "P7"},
        {"history on: page 11 refused", M, true, false, false, "p11", "P1"},
        {"history on: page 10", O, true, false, false, "p10", "P10"},
        {"history on: page 0 refused", K, true, false, false, "p0", "P"},
        {"history off: P is no device", M, false, false, false, "p7", ""},
        {"swapped, same addresses: pages", M, false, true, true, "p10", "P10"},
        {"swapped, other addresses: no pages", M, true, true, false, "p7", ""},
    };
    for (const StartTypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        setPlc1Maker(c.plc1);
        form->SW21->setIsChecked(c.historySwitch);
        form->State().PlcSwapped = c.plcSwapped;
        // Only the equality of the two address texts matters to the filter; their values are fixed
        // so that each case chooses just same or different.
        form->TIP->setText(QStringLiteral("192.168.0.10"));
        form->TIP2->setText(c.sameAddresses ? form->TIP->text() : QStringLiteral("192.168.0.11"));

        typeInto(form->TDB0, c.keys);
        EXPECT_EQ(form->TDB0->text(), c.expected);
        EXPECT_EQ(form->TDB0->cursorPosition(), form->TDB0->text().size());
    }
}

// An edit in the middle of the text ends with the caret at the end, whether
// the filter removed a character or not.
TEST_F(GridWindowTest, EditInTheMiddleLeavesTheCaretAtTheEnd) {
    // The field is filled with start, the caret is put at caret, and key is pressed there; row 0
    // stands for TDB0.
    struct Case {
        Maker plc1;
        int row;  // 0: TDB0
        const char* start;
        int caret;
        char key;
        const char* expected;
    };
    const Case cases[] = {
        {Maker::Mitsubishi, 1, "x1f", 1, '2', "X21F"},
        {Maker::Mitsubishi, 1, "x1f", 1, '0', "X1F"},
        {Maker::Omron, 3, "12", 0, 'x', "12"},
        {Maker::Keyence, 0, "d12", 2, 'a', "D12"},
        {Maker::Mitsubishi, 0, "x12", 1, 'f', "XF12"},
    };
    // Trace for the second case: "X1F" with '0' at caret 1 becomes X01F, whose leading zero goes,
    // giving X1F with the caret at 3. The Keyence start field turns D12 with 'a' at 2 into D1A2
    // and drops the A, since Keyence D is decimal.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.key);
        setPlc1Maker(c.plc1);
        StyledEdit* field = c.row == 0 ? form->TDB0 : form->TDB[c.row];
        typeInto(field, c.start);
        field->setCursorPosition(c.caret);
        QTest::keyClick(field, c.key);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->cursorPosition(), field->text().size());
    }
}

// Backspace and Delete are edits of the operator too: the shorter text is
// filtered like any other (deleting X's letter leaves "1F"; the filter takes
// the "1" away).
TEST_F(GridWindowTest, DeletingIsFilteredToo) {
    // Backspace after X10 leaves X1. Delete at caret 0 then leaves "1", which the filter empties
    // because a Mitsubishi row cannot begin with a digit, so the row's device is emptied too.
    setPlc1Maker(Maker::Mitsubishi);
    StyledEdit* field = form->TDB[4];
    typeInto(field, "x10");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "X1");
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(rowDevice(4), "");

    // The same Delete on X1F leaves 1F; only the 1 goes, and F, a device of its own, stays with
    // the caret at 1.
    typeInto(field, "x1f");
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "F");
    EXPECT_EQ(field->cursorPosition(), 1);
}

// setText runs no filter on a row or on TDB0: lower case, Omron leading zeros and a page number
// beyond 10 all stay, and the row's device takes the raw text.
TEST_F(GridWindowTest, TextSetByCodeIsNotFiltered) {
    setPlc1Maker(Maker::Omron);
    form->SW21->setIsChecked(false);
    form->TDB[1]->setText(QStringLiteral("m?x"));
    form->TDB[12]->setText(QStringLiteral("d0012"));
    form->TDB0->setText(QStringLiteral("p99"));
    EXPECT_EQ(form->TDB[1]->text(), "m?x");
    EXPECT_EQ(rowDevice(1), "m?x");
    EXPECT_EQ(form->TDB[12]->text(), "d0012");
    EXPECT_EQ(form->TDB0->text(), "p99");

    // Without a PLC1 maker, code may still fill a row; only typing empties it.
    setPlc1Maker(Maker::None);
    form->TDB[2]->setText(QStringLiteral("X10"));
    EXPECT_EQ(form->TDB[2]->text(), "X10");
    // Typing '0' at the end of the code-set X10 makes the edit X100, which the filter empties
    // because PLC1 now has no maker.
    form->TDB[2]->setFocus();
    form->TDB[2]->setCursorPosition(3);
    QTest::keyClick(form->TDB[2], '0');
    EXPECT_EQ(form->TDB[2]->text(), "");
}

}  // namespace
