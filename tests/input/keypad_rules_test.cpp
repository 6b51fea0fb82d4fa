// The keypad's rules per field and maker, and the entry rules of the
// connection, value and preset fields.

#include <ostream>
#include <gtest/gtest.h>

#include "input/keypad_rules.h"
#include "support/qt_printers.h"
#include "ui/virtual_keys.h"

namespace {

using namespace morvek::input;
using F = KeypadField;
using K = KeypadKey;
using M = Maker;

// editFor puts the cursor at the text length for any negative caret, so kEnd and kAll both leave
// the caret at the end; only kAll also selects the whole text.
constexpr int kEnd = -1;        // caret at the end of the text
constexpr int kAll = -2;        // the whole text selected
// A null expected means ApplyKeypadKey must return no text at all, which GivesTextAndInjectedKey
// checks with has_value rather than by comparing strings.
const char* const kSame = nullptr;  // the field keeps its text

// One row of the parameterised key table. Its name becomes the gtest case name through the
// INSTANTIATE lambda, so each name must be unique and made of letters, digits and underscores
// only.
struct KeyCase {
    const char* name;
    F field;
    M maker;
    K key;
    // The key's label as passed to ApplyKeypadKey; a Character key can carry several characters,
    // as "00" and "000" do.
    const char* caption;
    const char* text;
    int caret;  // position, kEnd or kAll
    const char* expected;
    // The virtual key that ApplyKeypadKey should hand back for the window to send; 0 means none.
    // The backspace cases that leave the text to the field itself expect vk::Back and kSame
    // together.
    quint16 injected = 0;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Builds the edit state a case starts from. Example: text "X120" with kAll gives cursor 4,
// selectionStart 0 and selectionLength 4; with caret 1 it gives cursor 1, selectionStart -1 and
// selectionLength 0, where -1 marks no selection.
FieldEdit editFor(const KeyCase& c) {
    FieldEdit e;
    e.text = QString::fromUtf8(c.text);
    // The length is taken from the decoded QString, so it counts QString characters and not UTF-8
    // bytes.
    const int size = static_cast<int>(e.text.size());
    e.cursor = c.caret >= 0 ? c.caret : size;
    e.selectionStart = c.caret == kAll ? 0 : -1;
    e.selectionLength = c.caret == kAll ? size : 0;
    return e;
}

// Each row pins the result of one key on one field kind and maker. Example: on a Mitsubishi row,
// "00" typed on "X10" goes in front of the kept final "0", giving "X1000", and backspace on "X10"
// gives "X0". Omron rows take no digit after a lone leading "0" unless that "0" is selected. A
// value key that would pass 65535 is refused; "000" after "99" is not reduced to one word. Port
// and node texts that fall out of range are emptied at once, while scan time keeps its old text.
const KeyCase kKeyCases[] = {
    // Mitsubishi row device: B, X, Y hex with a kept final "0"; D decimal, W hex.
    {"MitsubishiRow_X_StartsX0", F::RowDevice, M::Mitsubishi, K::Character, "X", "", kEnd, "X0"},
    {"MitsubishiRow_1_GivesX10", F::RowDevice, M::Mitsubishi, K::Character, "1", "X0", kEnd, "X10"},
    {"MitsubishiRow_2_GivesX120", F::RowDevice, M::Mitsubishi, K::Character, "2", "X10", kEnd, "X120"},
    {"MitsubishiRow_A_GivesX12A0", F::RowDevice, M::Mitsubishi, K::Character, "A", "X120", kEnd, "X12A0"},
    {"MitsubishiRow_00_InFrontOfFinal0", F::RowDevice, M::Mitsubishi, K::Character, "00", "X10", kEnd, "X1000"},
    {"MitsubishiRow_D_StartsD", F::RowDevice, M::Mitsubishi, K::Character, "D", "", kEnd, "D"},
    {"MitsubishiRow_D12", F::RowDevice, M::Mitsubishi, K::Character, "2", "D1", kEnd, "D12"},
    {"MitsubishiRow_DLeadingZeroReplaced", F::RowDevice, M::Mitsubishi, K::Character, "5", "D0", kEnd, "D5"},
    {"MitsubishiRow_DRefusesHexLetter", F::RowDevice, M::Mitsubishi, K::Character, "A", "D1", kEnd, kSame},
    {"MitsubishiRow_WF", F::RowDevice, M::Mitsubishi, K::Character, "F", "W", kEnd, "WF"},
    {"MitsubishiRow_NoSecondLeadingZero", F::RowDevice, M::Mitsubishi, K::Character, "0", "X0", kEnd, kSame},
    {"MitsubishiRow_DigitCannotStartAnAddress", F::RowDevice, M::Mitsubishi, K::Character, "1", "", kEnd, kSame},
    {"MitsubishiRow_SelectedTextStartsOver", F::RowDevice, M::Mitsubishi, K::Character, "Y", "X120", kAll, "Y0"},
    {"MitsubishiRow_DigitAfterCount", F::RowDevice, M::Mitsubishi, K::Character, "3", "D5-", kEnd, "D5-3"},
    {"MitsubishiRow_LetterAfterCountRefused", F::RowDevice, M::Mitsubishi, K::Character, "A", "D5-", kEnd, kSame},
    {"MitsubishiRow_HexBitAfterDot", F::RowDevice, M::Mitsubishi, K::Character, "A", "D5.", kEnd, "D5.A"},
    // Keyence: X and Y decimal with a kept "0", B hex with a kept "0", D decimal, W hex.
    {"KeyenceRow_1_GivesX10", F::RowDevice, M::Keyence, K::Character, "1", "X0", kEnd, "X10"},
    {"KeyenceRow_HexLetterOnXLeavesX0", F::RowDevice, M::Keyence, K::Character, "A", "X0", kEnd, "X0"},
    {"KeyenceRow_B_StartsB0", F::RowDevice, M::Keyence, K::Character, "B", "", kEnd, "B0"},
    {"KeyenceRow_BA0", F::RowDevice, M::Keyence, K::Character, "A", "B0", kEnd, "BA0"},
    {"KeyenceRow_X0PlusZeroStays", F::RowDevice, M::Keyence, K::Character, "0", "X0", kEnd, kSame},
    {"KeyenceRow_DRefusesHexLetter", F::RowDevice, M::Keyence, K::Character, "C", "D12", kEnd, kSame},
    {"KeyenceRow_WTakesHex", F::RowDevice, M::Keyence, K::Character, "C", "W1", kEnd, "W1C"},
    // Omron rows: channel numbers, digits only, no leading zero.
    {"OmronRow_Appends", F::RowDevice, M::Omron, K::Character, "3", "12", kEnd, "123"},
    {"OmronRow_NoDigitAfterLeadingZero", F::RowDevice, M::Omron, K::Character, "3", "0", kEnd, kSame},
    {"OmronRow_SelectedZeroReplaced", F::RowDevice, M::Omron, K::Character, "3", "0", kAll, "3"},
    {"OmronRow_LetterRefused", F::RowDevice, M::Omron, K::Character, "X", "12", kEnd, kSame},
    {"OmronRow_DigitAfterBitDot", F::RowDevice, M::Omron, K::Character, "4", "0.", kEnd, "0.4"},
    {"NoMakerRow_KeysDoNothing", F::RowDevice, M::None, K::Character, "X", "", kEnd, kSame},
    // Start device TDB0: every MC letter keeps its final "0".
    {"StartDeviceMitsubishi_X", F::StartDevice, M::Mitsubishi, K::Character, "X", "", kEnd, "X0"},
    {"StartDeviceMitsubishi_X120", F::StartDevice, M::Mitsubishi, K::Character, "2", "X10", kEnd, "X120"},
    {"StartDeviceMitsubishi_DKeepsFinal0", F::StartDevice, M::Mitsubishi, K::Character, "5", "D0", kEnd, "D50"},
    {"StartDeviceMitsubishi_DGrowsInFront", F::StartDevice, M::Mitsubishi, K::Character, "5", "D10", kEnd, "D150"},
    {"StartDeviceKeyence_HexOnXRefused", F::StartDevice, M::Keyence, K::Character, "A", "X10", kEnd, kSame},
    {"StartDeviceOmron_DigitStarts", F::StartDevice, M::Omron, K::Character, "5", "", kEnd, "5"},
    {"StartDeviceOmron_LetterTextStartsOver", F::StartDevice, M::Omron, K::Character, "3", "X0", kEnd, "3"},
    {"StartDeviceOmron_NoDigitAfterZero", F::StartDevice, M::Omron, K::Character, "3", "0", kEnd, kSame},
    // Row values: digits only, and only what one word holds.
    {"Value_ZeroIgnoresDigits", F::RowValue, M::Mitsubishi, K::Character, "5", "0", kEnd, kSame},
    {"Value_SelectedZeroReplaced", F::RowValue, M::Mitsubishi, K::Character, "5", "0", kAll, "5"},
    {"Value_12Then000", F::RowValue, M::Omron, K::Character, "000", "12", kEnd, "12000"},
    {"Value_99Then000RefusedNotWrapped", F::RowValue, M::Mitsubishi, K::Character, "000", "99", kEnd, kSame},
    {"Value_65535Accepted", F::RowValue, M::Mitsubishi, K::Character, "5", "6553", kEnd, "65535"},
    {"Value_65536Refused", F::RowValue, M::Mitsubishi, K::Character, "6", "6553", kEnd, kSame},
    {"Value_HexDigitAfterDollar", F::RowValue, M::Mitsubishi, K::Character, "1", "$FF", kEnd, "$FF1"},
    {"Value_FifthHexDigitRefused", F::RowValue, M::Mitsubishi, K::Character, "2", "$FFF1", kEnd, kSame},
    {"Value_LetterKeyIgnored", F::RowValue, M::Mitsubishi, K::Character, "A", "1", kEnd, kSame},
    {"Value_DollarStartsAHexWord", F::RowValue, M::Mitsubishi, K::Character, "$", "", kEnd, "$"},
    {"Value_HexLetterAfterDollar", F::RowValue, M::Mitsubishi, K::Character, "F", "$F", kEnd, "$FF"},
    {"Value_DollarAfterDigitsRefused", F::RowValue, M::Mitsubishi, K::Character, "$", "12", kEnd, kSame},
    {"Value_SecondDollarRefused", F::RowValue, M::Mitsubishi, K::Character, "$", "$1", kEnd, kSame},
    // A signed row's "-" turns the sign before the digits; the digits follow the decimal rule.
    {"SignedValue_MinusOnEmpty", F::RowValue, M::Mitsubishi, K::Minus, "-", "", kEnd, "-"},
    {"SignedValue_MinusBeforeDigits", F::RowValue, M::Mitsubishi, K::Minus, "-", "5", kEnd, "-5"},
    {"SignedValue_MinusAgainTakesItBack", F::RowValue, M::Mitsubishi, K::Minus, "-", "-5", kEnd, "5"},
    {"SignedValue_MinusOnSelectionStartsOver", F::RowValue, M::Mitsubishi, K::Minus, "-", "-5", kAll, "-"},
    {"SignedValue_MinusNotOnHex", F::RowValue, M::Mitsubishi, K::Minus, "-", "$F", kEnd, kSame},
    {"SignedValue_DigitAfterMinus", F::RowValue, M::Mitsubishi, K::Character, "5", "-", kEnd, "-5"},
    {"SignedValue_NoDigitAfterMinusZero", F::RowValue, M::Mitsubishi, K::Character, "5", "-0", kEnd, kSame},
    {"SignedValue_DotNeverOnValue", F::RowValue, M::Mitsubishi, K::Dot, ".", "-5", kEnd, kSame},
    {"Clear_EmptiesTheField", F::RowDevice, M::Mitsubishi, K::Clear, "", "X120", kEnd, ""},
    {"Clear_NoFieldNoChange", F::None, M::Mitsubishi, K::Clear, "", "", kEnd, kSame},
    // Connection fields: digits where the caret is; ranges checked at once.
    {"Port_65536Emptied", F::Port, M::None, K::Character, "6", "6553", kEnd, ""},
    {"Port_65535Kept", F::Port, M::None, K::Character, "5", "6553", kEnd, "65535"},
    {"Port_ZeroEmptied", F::Port, M::None, K::Character, "0", "", kEnd, ""},
    {"Port_SelectionReplaced", F::Port, M::None, K::Character, "1", "5000", kAll, "1"},
    {"Port_InsertedAtCaret", F::Port, M::None, K::Character, "9", "500", 1, "5900"},
    {"Port_LetterIgnored", F::Port, M::None, K::Character, "A", "50", kEnd, kSame},
    {"Node_256Emptied", F::Node, M::None, K::Character, "6", "25", kEnd, ""},
    {"Node_255Emptied", F::Node, M::None, K::Character, "5", "25", kEnd, ""},
    {"Node_254Kept", F::Node, M::None, K::Character, "4", "25", kEnd, "254"},
    {"ScanTime_10000Kept", F::ScanTime, M::None, K::Character, "0", "1000", kEnd, "10000"},
    {"ScanTime_Above10000Refused", F::ScanTime, M::None, K::Character, "0", "10000", kEnd, kSame},
    {"Address_Digit", F::Address, M::None, K::Character, "1", "192.168.0.", kEnd, "192.168.0.1"},
    {"Address_Dot", F::Address, M::None, K::Dot, ".", "192.168", kEnd, "192.168."},
    {"Address_MinusIgnored", F::Address, M::None, K::Minus, "-", "192", kEnd, kSame},
    {"Port_DotIgnored", F::Port, M::None, K::Dot, ".", "50", kEnd, kSame},
    // "-" and "." on row devices.
    {"MitsubishiRow_MinusNeedsTwoChars", F::RowDevice, M::Mitsubishi, K::Minus, "-", "X", kEnd, kSame},
    {"MitsubishiRow_MinusAppended", F::RowDevice, M::Mitsubishi, K::Minus, "-", "X10", kEnd, "X10-"},
    {"MitsubishiRow_DotNotAfterMinus", F::RowDevice, M::Mitsubishi, K::Dot, ".", "X10-", kEnd, kSame},
    {"OmronRow_MinusAfterOneDigit", F::RowDevice, M::Omron, K::Minus, "-", "1", kEnd, "1-"},
    {"NoMakerRow_MinusIgnored", F::RowDevice, M::None, K::Minus, "-", "12", kEnd, kSame},
    {"Preset_DotAppended", F::Preset, M::None, K::Dot, ".", "192", kEnd, "192."},
    {"Preset_CharacterAppended", F::Preset, M::None, K::Character, "X", "D1", kEnd, "D1X"},
    // Backspace: a kept final "0" stays; otherwise the field's own backspace.
    {"MitsubishiRowBS_X120", F::RowDevice, M::Mitsubishi, K::Backspace, "", "X120", kEnd, "X10"},
    {"MitsubishiRowBS_X10", F::RowDevice, M::Mitsubishi, K::Backspace, "", "X10", kEnd, "X0"},
    {"MitsubishiRowBS_X0", F::RowDevice, M::Mitsubishi, K::Backspace, "", "X0", kEnd, "0"},
    {"MitsubishiRowBS_0", F::RowDevice, M::Mitsubishi, K::Backspace, "", "0", kEnd, ""},
    {"MitsubishiRowBS_CountMark", F::RowDevice, M::Mitsubishi, K::Backspace, "", "X120-", kEnd, "X120"},
    {"MitsubishiRowBS_DDigit", F::RowDevice, M::Mitsubishi, K::Backspace, "", "D123", kEnd, "D12"},
    {"MitsubishiRowBS_LoneLetterInjects", F::RowDevice, M::Mitsubishi, K::Backspace, "", "X", kEnd, kSame, vk::Back},
    {"OmronRowBS_Injects", F::RowDevice, M::Omron, K::Backspace, "", "12", kEnd, kSame, vk::Back},
    {"ValueBS_Injects", F::RowValue, M::Mitsubishi, K::Backspace, "", "12", kEnd, kSame, vk::Back},
    {"StartDeviceBS_X10", F::StartDevice, M::Keyence, K::Backspace, "", "X10", kEnd, "X0"},
    {"StartDeviceBS_LoneLetterInjects", F::StartDevice, M::Keyence, K::Backspace, "", "X", kEnd, kSame, vk::Back},
    {"NoFieldBS_Injects", F::None, M::None, K::Backspace, "", "", kEnd, kSame, vk::Back},
    {"NoFieldKeyDoesNothing", F::None, M::None, K::Character, "1", "", kEnd, kSame},
};

// The fixture is empty; each test instance reads one KeyCase through GetParam.
class KeypadKeyTest : public ::testing::TestWithParam<KeyCase> {};

// When the case expects a text, that text must exist and match. Otherwise there must be no text.
// The injected key is checked in both cases, so cases that change the text also prove that nothing
// is injected.
TEST_P(KeypadKeyTest, GivesTextAndInjectedKey) {
    const KeyCase& c = GetParam();
    const auto r = ApplyKeypadKey(c.field, c.maker, c.key, QString::fromUtf8(c.caption), editFor(c));
    if (c.expected) {
        ASSERT_TRUE(r.text.has_value());
        EXPECT_EQ(*r.text, QString::fromUtf8(c.expected));
    } else {
        // The streamed message is built only when the check fails, and that happens only when a
        // text exists, so the failure output shows the text that was wrongly produced.
        EXPECT_FALSE(r.text.has_value()) << r.text->toStdString();
    }
    EXPECT_EQ(r.injectKey, c.injected);
}

// ValueEntry widens the rules for a row value. From the cases, setting the first flag lifts the
// one-word limit (six decimal digits, eight hex digits), and setting the second flag as well
// allows a decimal dot. ValueEntry{} keeps the 65535 limit.
TEST(KeypadKey, AThirtyTwoBitOrFloatRowTakesWideNumbersAndAFloatsDot) {
    const ValueEntry wide{true, false};
    const ValueEntry real{true, true};
    // Puts the caret at the end with no selection. qstrlen counts bytes, which matches the
    // character count here because every text in the table is ASCII.
    const auto at = [](const char* text) {
        return FieldEdit{QString::fromUtf8(text), static_cast<int>(qstrlen(text)), -1, 0};
    };
    struct Case {
        const char* name;
        ValueEntry value;
        K key;
        const char* caption;
        const char* before;
        const char* expected;  // nullptr: refused
    };
    // Worked rules: "-7000" plus "0" gives "-70000" on a wide row. "$12345678" plus "F" would be a
    // ninth hex digit and is refused. On a float row, a dot on empty text gives "0.", a dot after
    // "-" gives "-0.", and a second dot or a dot after "$" is refused.
    const Case cases[] = {
        {"PastOneWord", wide, K::Character, "6", "12345", "123456"},
        {"SignedPastOneWord", wide, K::Character, "0", "-7000", "-70000"},
        {"NoDigitAfterLoneZero", wide, K::Character, "5", "0", nullptr},
        {"HexOfEightDigits", wide, K::Character, "F", "$1234567", "$1234567F"},
        {"HexPastEightDigits", wide, K::Character, "F", "$12345678", nullptr},
        {"NoDotOnAnIntegerRow", wide, K::Dot, ".", "12", nullptr},
        {"OneWordRowKeepsItsLimit", ValueEntry{}, K::Character, "6", "65535", nullptr},
        {"DotAfterDigits", real, K::Dot, ".", "1", "1."},
        {"DigitAfterDot", real, K::Character, "5", "1.", "1.5"},
        {"DotOnEmptyIsZeroDot", real, K::Dot, ".", "", "0."},
        {"DotAfterMinus", real, K::Dot, ".", "-", "-0."},
        {"SecondDotRefused", real, K::Dot, ".", "1.5", nullptr},
        {"NoDotOnHex", real, K::Dot, ".", "$1", nullptr},
        {"MinusOnFloat", real, K::Minus, "-", "1.5", "-1.5"},
    };
    for (const Case& c : cases) {
        // The cases are not parameterised, so the trace is what names the failing case in the
        // output.
        SCOPED_TRACE(c.name);
        // This call passes a ValueEntry explicitly; the other calls in this file leave it out.
        const auto r = ApplyKeypadKey(F::RowValue, M::Mitsubishi, c.key, c.caption, at(c.before), c.value);
        if (c.expected) {
            ASSERT_TRUE(r.text.has_value());
            EXPECT_EQ(*r.text, QString::fromUtf8(c.expected));
        } else {
            EXPECT_FALSE(r.text.has_value()) << r.text->toStdString();
        }
    }
}

TEST(KeypadKey, BackspaceDeletesWhereTheFieldsKeysType) {
    // Fields whose keys type at the end delete at the end, wherever a tap left the caret.
    const FieldEdit caretAtStart{"7", 0, -1, 0};
    // A lone "7" with the caret at 0: row values, Omron row devices and presets type at the end,
    // so they also report caretToEnd for deletion.
    EXPECT_TRUE(ApplyKeypadKey(F::RowValue, M::Mitsubishi, K::Backspace, "", caretAtStart).caretToEnd);
    EXPECT_TRUE(ApplyKeypadKey(F::RowDevice, M::Omron, K::Backspace, "", caretAtStart).caretToEnd);
    EXPECT_TRUE(ApplyKeypadKey(F::Preset, M::None, K::Backspace, "", caretAtStart).caretToEnd);
    // A selection is deleted as it is; connection fields delete at the caret.
    EXPECT_FALSE(ApplyKeypadKey(F::RowValue, M::Mitsubishi, K::Backspace, "", {"7", 1, 0, 1}).caretToEnd);
    EXPECT_FALSE(ApplyKeypadKey(F::Port, M::None, K::Backspace, "", caretAtStart).caretToEnd);
    EXPECT_FALSE(ApplyKeypadKey(F::Address, M::None, K::Backspace, "", caretAtStart).caretToEnd);
}

// Case names come from KeyCase::name, so two rows with the same name would make registration fail.
INSTANTIATE_TEST_SUITE_P(Rules, KeypadKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first key after a field was entered sees the field as empty, except
// that a digit in an MC device field keeps the device letter.
TEST(KeypadKey, FirstKeyAfterEnteringAFieldReplacesItsText) {
    // The fresh member holds the text that FreshFieldEdit should leave before the first key is
    // applied.
    struct Case {
        F field;
        M maker;
        const char* caption;
        const char* text;
        const char* fresh;
    };
    // A digit on an MC device keeps the device letter: "X20" becomes "X" and "D100" becomes "D". A
    // letter ("D" on "X20") and every key on an Omron row, a port or a value start from empty
    // text.
    const Case cases[] = {
        {F::RowDevice, M::Mitsubishi, "5", "X20", "X"},  {F::RowDevice, M::Mitsubishi, "D", "X20", ""},
        {F::StartDevice, M::Keyence, "1", "D100", "D"},  {F::RowDevice, M::Omron, "5", "100", ""},
        {F::Port, M::Mitsubishi, "5", "5000", ""},      {F::RowValue, M::Mitsubishi, "7", "123", ""},
    };
    for (const Case& c : cases) {
        // The caret starts at 1. The checks below show that FreshFieldEdit moves it to the end of
        // the fresh text and clears any selection.
        const FieldEdit before{QString::fromUtf8(c.text), 1, -1, 0};
        const FieldEdit fresh = FreshFieldEdit(c.field, c.maker, QString::fromUtf8(c.caption), before);
        EXPECT_EQ(fresh.text, QString::fromUtf8(c.fresh)) << c.caption << " on " << c.text;
        EXPECT_EQ(fresh.cursor, fresh.text.size()) << c.text;
        EXPECT_EQ(fresh.selectionLength, 0) << c.text;
    }
}

// "X10" with the caret at 1 plus "2" gives "X120" with the cursor at 4, the end. "500" with the
// caret at 1 plus "9" gives "5900" with the cursor at 2, just behind the inserted digit.
TEST(KeypadKey, CaretFollowsTheTypedKey) {
    // At the end of the text for address keys; behind an inserted digit in a port.
    const auto device = ApplyKeypadKey(F::RowDevice, M::Mitsubishi, K::Character, "2", {"X10", 1, -1, 0});
    EXPECT_EQ(device.cursor, 4);
    const auto port = ApplyKeypadKey(F::Port, M::None, K::Character, "9", {"500", 1, -1, 0});
    EXPECT_EQ(port.cursor, 2);
}

// ---- Which field a key serves ----------------------------------------------

struct TargetCase {
    const char* name;
    KeypadFocus focus;
    K key;
    F field;
    // The name KeypadTargetFor should report; empty where the key serves no named field.
    const char* fieldName;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// Lets a constant table entry build a KeypadFocus in place. A capture-free lambda converts to this
// function pointer and sets only the flags its case needs, and every other member keeps its
// default.
KeypadFocus focusWith(void (*set)(KeypadFocus&)) {
    KeypadFocus f;
    set(f);
    return f;
}

// The order of choice is visible here. editingTDB0 wins over editingTD. A preset field is served
// only in file mode for Character keys, but it takes Minus whenever one is being edited. Dot
// reaches only addresses and float values. Minus reaches row devices, presets and signed values
// only.
const TargetCase kTargetCases[] = {
    {"RowDeviceByFlag", focusWith([](KeypadFocus& f) { f.editingTDB = true; }), K::Character, F::RowDevice, ""},
    {"StartDeviceBeforeRows",
     focusWith([](KeypadFocus& f) { f.editingTDB0 = true; f.editingTD = true; }), K::Character, F::StartDevice, ""},
    {"ValueByFlag", focusWith([](KeypadFocus& f) { f.editingTD = true; }), K::Backspace, F::RowValue, ""},
    {"Tip2ByFlag", focusWith([](KeypadFocus& f) { f.editingTIP2 = true; }), K::Character, F::Address, "TIP2"},
    {"NodeByFlag", focusWith([](KeypadFocus& f) { f.editingNODE = true; }), K::Character, F::Node, "NODE"},
    {"ScanTimeByFlag", focusWith([](KeypadFocus& f) { f.editingSCANTIME = true; }), K::Character, F::ScanTime, "SCANTIME"},
    {"PresetInFileMode",
     focusWith([](KeypadFocus& f) { f.focusedPresetField = "DTB3"; f.fileMode = true; }), K::Character, F::Preset, "DTB3"},
    {"PresetOutsideFileModeIgnored", focusWith([](KeypadFocus& f) { f.focusedPresetField = "DTB3"; }), K::Character,
     F::None, ""},
    {"MinusOnFocusedRowDevice", focusWith([](KeypadFocus& f) { f.focusedField = "TDB4"; }), K::Minus, F::RowDevice, "TDB4"},
    {"MinusGoesToPresetWhileOneIsEdited",
     focusWith([](KeypadFocus& f) { f.focusedField = "TDB4"; f.focusedPresetField = "DTB2"; }), K::Minus, F::Preset, "DTB2"},
    {"DotOnAddress", focusWith([](KeypadFocus& f) { f.focusedField = "TIP2"; }), K::Dot, F::Address, "TIP2"},
    {"MinusNotOnAddress", focusWith([](KeypadFocus& f) { f.focusedField = "TIP"; }), K::Minus, F::None, ""},
    {"DotNotOnPort", focusWith([](KeypadFocus& f) { f.focusedField = "TP"; }), K::Dot, F::None, ""},
    {"DotNotOnValue", focusWith([](KeypadFocus& f) { f.focusedField = "TD2"; f.editingTD = true; }), K::Dot, F::None, ""},
    {"MinusNotOnUnsignedValue", focusWith([](KeypadFocus& f) { f.focusedField = "TD2"; f.editingTD = true; }), K::Minus,
     F::None, ""},
    {"MinusOnSignedValue",
     focusWith([](KeypadFocus& f) { f.focusedField = "TD2"; f.editingTD = true; f.signedValue = true; }), K::Minus,
     F::RowValue, "TD2"},
    {"DotOnFloatValue",
     focusWith([](KeypadFocus& f) { f.focusedField = "TD2"; f.editingTD = true; f.floatValue = true; }), K::Dot,
     F::RowValue, "TD2"},
    {"NothingFocused", KeypadFocus{}, K::Character, F::None, ""},
};

class KeypadTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(KeypadTargetTest, ServesTheFieldInOrder) {
    const TargetCase& c = GetParam();
    const KeypadTarget t = KeypadTargetFor(c.focus, c.key);
    EXPECT_EQ(t.field, c.field);
    // An empty fieldName is compared with the target's name as an empty QString.
    EXPECT_EQ(t.name, QString::fromUtf8(c.fieldName));
}

INSTANTIATE_TEST_SUITE_P(Rules, KeypadTargetTest, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Entry rules -------------------------------------------------------------

TEST(EntryRules, AddressFilterTakesBackAFifthPartAndCountsPartsOutOfRange) {
    // kept is the text the filter returns; outOfRange is how many parts it counts as out of range.
    const struct {
        const char* text;
        const char* kept;
        int outOfRange;
    } cases[] = {
        {"192.168.0.1.", "192.168.0.1", 0}, {"192.168.0.300", "192.168.0.300", 1}, {"1.2.3.309", "1.2.3.309", 1},
        {"999.300", "999.300", 2},          {"plc.local", "plc.local", 0},          {"1.2.3.4.5", "1.2.3.4.", 0},
        {"", "", 0},
    };
    // "192.168.0.1." loses the trailing dot of a fifth part, while "1.2.3.4.5" keeps "1.2.3.4."
    // and drops only the fifth part's digit. Parts above 255 are kept but counted: "999.300"
    // counts 2. Text without numbers, such as "plc.local", counts 0.
    for (const auto& c : cases) {
        const auto r = FilterAddressText(c.text);
        EXPECT_EQ(r.text, QString(c.kept)) << c.text;
        EXPECT_EQ(r.outOfRange, c.outOfRange) << c.text;
    }
}

// The node range ends below the port range: "255" passes as a port but is emptied as a node, and
// "0" is emptied by both. Signs, letters and an eleven-digit number empty both.
TEST(EntryRules, PortAndNodeFiltersEmptyWhatIsOutOfRange) {
    const struct {
        const char* text;
        const char* port;
        const char* node;
    } cases[] = {
        {"", "", ""},    {"0", "", ""},          {"1", "1", "1"},      {"254", "254", "254"}, {"255", "255", ""},
        {"65535", "65535", ""}, {"65536", "", ""}, {"-", "", ""},     {"+5", "", ""},        {"5a", "", ""},
        {"99999999999", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilterPortText(c.text), QString(c.port)) << c.text;
        EXPECT_EQ(FilterNodeText(c.text), QString(c.node)) << c.text;
    }
}

TEST(EntryRules, ScanTimeTakesDigitsUpTo10000AndThePollKeepsTheLastValidPause) {
    // Non-digits are dropped from the text: "12a" keeps "12" and "-1" keeps "1".
    EXPECT_EQ(FilterScanTimeText("12a", "1"), "12");
    EXPECT_EQ(FilterScanTimeText("-1", "7"), "1");
    // "100001" is over 10000 and gives "10000", which is also the second argument in this case.
    EXPECT_EQ(FilterScanTimeText("100001", "10000"), "10000");
    EXPECT_EQ(FilterScanTimeText("", "5"), "");
    EXPECT_EQ(ScanTimeFromText("0", 7), 0);
    EXPECT_EQ(ScanTimeFromText("10000", 7), 10000);
    // Empty text, a sign, a value over 10000, an overflowing number, a trailing space and a letter
    // all fall back to the given 7.
    for (const char* bad : {"", "-1", "10001", "4294967295", "5 ", "x"}) EXPECT_EQ(ScanTimeFromText(bad, 7), 7) << bad;
}

// Accepted values are decimal up to 65535, or "$" followed by one to four hex digits in either
// case. Empty text, a sign, a bare "$", a fifth hex digit, a letter in decimal and a leading space
// are refused.
TEST(EntryRules, ValueTextIsOneWordInDecimalOrDollarHex) {
    for (const char* good : {"0", "65535", "$0", "$FFFF", "$ab"}) EXPECT_TRUE(IsValidValueText(good)) << good;
    for (const char* bad : {"", "-1", "65536", "99000", "$", "$10000", "$G", "1A", " 1"})
        EXPECT_FALSE(IsValidValueText(bad)) << bad;
}

TEST(EntryRules, PresetFilterKeepsAddressNumberAndDottedCharacters) {
    // Letters are upper-cased and digits, "-" and "." are kept, but "z" is dropped; in the next
    // check the space and the full-width dollar are dropped as well.
    EXPECT_EQ(FilterPresetText("x1a-.z"), "X1A-.");
    EXPECT_EQ(FilterPresetText("192.168.0.1"), "192.168.0.1");
    EXPECT_EQ(FilterPresetText("d100 ＄"), "D100");
}

// A preset is held to the range of the field it goes into. Row values follow the one-word decimal
// rule, a port refuses "0", a node refuses "255", and address and row-device texts pass as they
// are.
TEST(EntryRules, PresetMustFitTheFieldItIsPutInto) {
    EXPECT_FALSE(PresetFitsField(F::RowValue, "-1"));
    EXPECT_FALSE(PresetFitsField(F::RowValue, "99000"));
    EXPECT_TRUE(PresetFitsField(F::RowValue, "65535"));
    EXPECT_FALSE(PresetFitsField(F::Port, "0"));
    EXPECT_TRUE(PresetFitsField(F::Port, "5000"));
    EXPECT_FALSE(PresetFitsField(F::Node, "255"));
    EXPECT_TRUE(PresetFitsField(F::Address, "D100"));
    EXPECT_TRUE(PresetFitsField(F::RowDevice, "X1A-."));
}

TEST(EntryRules, FieldKindsByName) {
    EXPECT_EQ(FieldKindOfName("TIP2"), F::Address);
    // Names match regardless of case, as "tp" shows.
    EXPECT_EQ(FieldKindOfName("tp"), F::Port);
    EXPECT_EQ(FieldKindOfName("TDB0"), F::StartDevice);
    EXPECT_EQ(FieldKindOfName("TDB16"), F::RowDevice);
    EXPECT_EQ(FieldKindOfName("TD1"), F::RowValue);
    EXPECT_EQ(FieldKindOfName("DTB10"), F::Preset);
    // "TDB16" is a row device but "TDB17" is no field, so the row numbers are bounded.
    EXPECT_EQ(FieldKindOfName("TDB17"), F::None);
    EXPECT_EQ(FieldKindOfName("Edit1"), F::None);
}

}  // namespace
