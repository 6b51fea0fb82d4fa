/*
 * Table-driven tests for the grid's entry rules, called directly without a window. The rules
 * covered are: which maker's rule fills a run of rows, how an address is stepped across those
 * rows, how a typed count, a bit pick and a one-word value are read, and whether an address fits
 * the maker's frame. Each test walks an array of cases and streams the inputs into the failure
 * message, so a failing entry can be found among its neighbours.
 */
#include "grid/entry_rules.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace morvek::grid {
namespace {

using std::nullopt;
// One-letter aliases keep the case tables on few lines; N stands for a PLC with no maker chosen.
constexpr Maker M = Maker::Mitsubishi;
constexpr Maker K = Maker::Keyence;
constexpr Maker O = Maker::Omron;
constexpr Maker N = Maker::None;

// The rule follows the side a row sits on. Row 9 on PLC2 with makers M/K gives K, and the same row
// on PLC1 gives M. The onPlc2 flag only counts for rows 9..15, since {M, M, 5, true} gives no
// rule. Rows outside 1..15, here 0, 16 and 17, never get one.
TEST(RangeFillRule, TheRowsOwnPlcChoosesTheRuleAndRow16NeverFills) {
    struct Case {
        Maker plc1, plc2;
        int row;
        bool onPlc2;
        // nullopt means no rule applies, so no fill is offered for that row.
        std::optional<Maker> rule;
    };
    const Case cases[] = {
        // A row on PLC1's side fills under PLC1's maker, whatever PLC2 is.
        {M, N, 1, false, M}, {M, O, 15, false, M}, {K, N, 3, false, K}, {O, M, 9, false, O},
        // A row 9..15 on PLC2 fills under PLC2's maker, every pair of makers.
        {M, M, 9, true, M}, {M, K, 9, true, K}, {M, O, 15, true, O},
        {K, K, 12, true, K}, {K, M, 12, true, M}, {K, O, 12, true, O},
        {O, O, 10, true, O}, {O, K, 10, true, K}, {O, M, 10, true, M},
        // No rule: row 16, no PLC1 maker, PLC2 without maker, rows 1..8 marked as PLC2.
        {M, N, 16, false, nullopt}, {M, M, 16, true, nullopt}, {N, M, 3, false, nullopt},
        {N, M, 10, true, nullopt}, {M, N, 10, true, nullopt}, {M, M, 5, true, nullopt},
        {M, N, 0, false, nullopt}, {M, N, 17, false, nullopt},
    };
    for (const Case& c : cases) {
        // The makers are cast to int for the message, so a failure prints their enum values.
        EXPECT_EQ(RangeFillRule(c.plc1, c.plc2, c.row, c.onPlc2), c.rule)
            << "row " << c.row << " onPlc2 " << c.onPlc2 << " makers " << int(c.plc1) << "/" << int(c.plc2);
    }
}

// A plan either lists one text per filled row or lists none. For example, Mitsubishi X counts in
// hex by 0x10 (X1F0, X200, X210) and lowercase input comes back upper-cased. Keyence X adds 10 and
// keeps the last digit (X15, X25, X35). Bit devices such as M step sixteen points, while word
// devices such as SD step one.
TEST(PlanRangeFill, FillsConsecutiveWordsOrNothing) {
    struct Case {
        const char* name;
        const char* device;
        Maker rule;
        int row;
        // A 64-bit count lets cases pass counts that a 32-bit sum with the row would wrap.
        qint64 count;
        RangeFill status;
        QStringList texts;
    };
    const Case cases[] = {
        {"Mitsubishi D", "D100", M, 3, 4, RangeFill::Filled, {"D100", "D101", "D102", "D103"}},
        {"Mitsubishi X steps 0x10", "x1f0", M, 1, 3, RangeFill::Filled, {"X1F0", "X200", "X210"}},
        {"Mitsubishi W hex words", "W9", M, 1, 2, RangeFill::Filled, {"W9", "WA"}},
        {"Keyence X keeps the last digit", "X15", K, 1, 3, RangeFill::Filled, {"X15", "X25", "X35"}},
        {"Keyence B steps 0x10", "B0", K, 1, 2, RangeFill::Filled, {"B0", "B10"}},
        {"Omron", "100", O, 2, 3, RangeFill::Filled, {"100", "101", "102"}},
        {"ends exactly at row 16", "D0", M, 13, 4, RangeFill::Filled, {"D0", "D1", "D2", "D3"}},
        {"count 1 is the row itself", "D7", M, 15, 1, RangeFill::Filled, {"D7"}},
        {"count 0 fills no row", "D7", M, 15, 0, RangeFill::Filled, {}},
        {"passes row 16", "X0", M, 14, 4, RangeFill::PassesLastRow, {}},
        {"a count that would wrap a 32-bit sum", "D0", M, 2, 0x7FFFFFFF, RangeFill::PassesLastRow, {}},
        {"a 64-bit count", "D0", M, 2, 0x7FFFFFFFFFFFFFF0, RangeFill::PassesLastRow, {}},
        {"lone letter", "X", M, 1, 2, RangeFill::NoAddress, {}},
        {"Omron empty", "", O, 1, 2, RangeFill::NoAddress, {}},
        {"Omron X text", "X0", O, 1, 2, RangeFill::NoAddress, {}},
        {"unknown letter", "Q100", M, 1, 2, RangeFill::UnknownLetter, {}},
        {"a bit device steps sixteen points", "M100", M, 1, 2, RangeFill::Filled, {"M100", "M116"}},
        {"a word device steps one", "SD100", M, 1, 3, RangeFill::Filled, {"SD100", "SD101", "SD102"}},
        {"Keyence has no M", "M100", K, 1, 2, RangeFill::UnknownLetter, {}},
        {"Omron DM words", "D100", O, 1, 2, RangeFill::Filled, {"D100", "D101"}},
        {"number of another base", "D1A", M, 1, 2, RangeFill::NotANumber, {}},
        {"Omron not a number", "1A", O, 1, 2, RangeFill::NotANumber, {}},
        {"a bad address is reported before the range", "D1A", M, 14, 9, RangeFill::NotANumber, {}},
    };
    for (const Case& c : cases) {
        // The texts are compared even on failure, which checks that a refused plan carries no
        // texts at all.
        const RangeFillPlan plan = PlanRangeFill(c.device, c.rule, c.row, c.count);
        EXPECT_EQ(plan.status, c.status) << c.name;
        EXPECT_EQ(plan.texts, c.texts) << c.name;
    }
}

// A count is digits only, and leading zeros are allowed ("007" is 7). A sign, a point, a dash or
// an empty text gives nullopt. A count too large to hold is capped, not wrapped, so planning still
// sees a count past row 16.
TEST(RangeCount, DigitsOnlyAndAHugeCountStaysHuge) {
    EXPECT_EQ(RangeCount("4"), 4);
    EXPECT_EQ(RangeCount("0"), 0);
    EXPECT_EQ(RangeCount("007"), 7);
    // value_or(0) makes a nullopt fail this check as well, because 0 is not above 16.
    EXPECT_GT(RangeCount("99999999999999999999999999").value_or(0), 16) << "capped, never wrapped";
    // 18446744073709551617 is one more than 2^64, so a wrapping 64-bit parse would turn it into 1
    // and fill row 1 alone. The plan must report PassesLastRow instead.
    EXPECT_EQ(PlanRangeFill("D0", M, 1, *RangeCount("18446744073709551617")).status, RangeFill::PassesLastRow);
    for (const char* bad : {"", "-1", "+1", "1.5", "3-2", "A"}) EXPECT_EQ(RangeCount(bad), nullopt) << bad;
}

// A bit pick is one hex letter A..F or a decimal 0..15. So "10" is bit 10, not 16, while "0F",
// lowercase "a" and anything above 15 are refused.
TEST(PickedBit, OnlyBits0To15InHexOrDecimal) {
    struct Case {
        const char* text;
        std::optional<int> bit;
    };
    const Case cases[] = {
        {"0", 0}, {"3", 3}, {"10", 10}, {"15", 15}, {"A", 10}, {"F", 15}, {"0F", nullopt},
        {"16", nullopt}, {"FF", nullopt}, {"10A", nullopt}, {"-1", nullopt}, {"", nullopt},
        {"3-2", nullopt}, {"a", nullopt}, {"99999999999", nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PickedBit(c.text), c.bit) << '"' << c.text << '"';
}

// Two checks are made for each address. Mitsubishi D carries up to 16777215, Mitsubishi X up to
// FFFFFF in hex, Keyence X up to 10485759 and Omron channels up to 65535; one more is beyond
// range. Malformed texts such as Q5, D1A, a lone X, or BF for Omron are neither carried nor beyond
// range. With no maker, any text is carried.
TEST(DeviceFrames, TheFrameFieldLimitsWhatAnAddressMayName) {
    struct Case {
        const char* device;
        Maker maker;
        bool carried;
        bool beyondRange;
    };
    const Case cases[] = {
        {"D16777215", M, true, false},   {"D16777216", M, false, true},  {"XFFFFF0", M, true, false},
        {"X1000000", M, false, true},    {"D99999999999", M, false, true}, {"X0", K, true, false},
        {"X10485759", K, true, false},   {"X10485760", K, false, true},  {"65535", O, true, false},
        {"65536", O, false, true},       {"Q5", M, false, false},        {"BF", O, false, false},
        {"D1A", M, false, false},        {"X", M, false, false},         {"anything", N, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameCarriesDevice(c.device, c.maker), c.carried) << c.device;
        EXPECT_EQ(DeviceBeyondFrameRange(c.device, c.maker), c.beyondRange) << c.device;
    }
}

// Keep leaves the text as typed. SetNow replaces it at once: "0012" becomes "0", and "12a", "-1"
// or full-width digits become empty. Correct rewrites a $ hex text by dropping non-hex characters
// and repeated $, upper-casing, and cutting to four digits ("$12345" becomes "$1234"). Decimal
// texts past 65535 are kept here because the keystroke is refused earlier.
TEST(ValueTyping, KeepsAValueFieldInsideOneWord) {
    using A = ValueTyping::Action;
    struct Case {
        const char* text;
        A action;
        const char* result;
    };
    const Case cases[] = {
        {"123", A::Keep, ""},         {"65535", A::Keep, ""},      {"0", A::Keep, ""},
        {"", A::Keep, ""},            {"$", A::Keep, ""},          {"$1F", A::Keep, ""},
        {"00", A::SetNow, "0"},       {"0012", A::SetNow, "0"},    {"12a", A::SetNow, ""},
        {"-1", A::SetNow, ""},        {"1e3", A::SetNow, ""},      {"１２", A::SetNow, ""},
        // Past one word: the field's validator refuses the keystroke first.
        {"65536", A::Keep, ""},       {"70000", A::Keep, ""},      {"99999999999999999999", A::Keep, ""},
        {"$1g2", A::Correct, "$12"},  {"$12345", A::Correct, "$1234"}, {"$ff", A::Correct, "$FF"},
        {"$$1", A::Correct, "$1"},
        // What is left is "$" alone: nothing changes (Enter refuses the text).
        {"$g", A::Keep, ""},
    };
    for (const Case& c : cases) {
        const ValueTyping typed = FilterValueTyping(QString::fromUtf8(c.text));
        EXPECT_EQ(typed.action, c.action) << c.text;
        // The result text is only meaningful when the action changes the field.
        if (c.action != A::Keep) {
            EXPECT_EQ(typed.text, QString::fromUtf8(c.result)) << c.text;
        }
    }
    // What the value fields refuse at the keystroke: decimal texts past one word only.
    for (const char* beyond : {"65536", "70000", "0070000", "99999999999999999999"})
        EXPECT_TRUE(ValueTextBeyondWord(QString::fromUtf8(beyond))) << beyond;
    // Only an all-decimal text above 65535 counts as beyond one word, with leading zeros not
    // changing the value. Hex, malformed and negative texts are left to the other checks.
    for (const char* kept : {"", "0", "65535", "00065535", "$FFFF", "$99999", "12a", "-70000"})
        EXPECT_FALSE(ValueTextBeyondWord(QString::fromUtf8(kept))) << kept;
}

// On a signed row a single leading minus is kept while typing. "-00" collapses to "-0". A second
// minus, a trailing minus, or a minus before $ empties the field, while $ texts are corrected as
// on an unsigned row.
TEST(ValueTyping, ASignedRowKeepsItsMinusBeforeTheDigits) {
    using A = ValueTyping::Action;
    struct Case {
        const char* text;
        A action;
        const char* result;
    };
    const Case cases[] = {
        {"-", A::Keep, ""},        {"-5", A::Keep, ""},        {"-32768", A::Keep, ""},   {"5", A::Keep, ""},
        {"-00", A::SetNow, "-0"},  {"-1a", A::SetNow, ""},     {"--5", A::SetNow, ""},    {"5-", A::SetNow, ""},
        {"-$F", A::SetNow, ""},    {"$1g", A::Correct, "$1"},
    };
    for (const Case& c : cases) {
        const ValueTyping typed = FilterSignedValueTyping(QString::fromUtf8(c.text));
        EXPECT_EQ(typed.action, c.action) << c.text;
        if (c.action != A::Keep) {
            EXPECT_EQ(typed.text, QString::fromUtf8(c.result)) << c.text;
        }
    }
}

// ParseWordValue accepts 0..65535 in decimal, or $ with one to four hex digits in either case. A
// sign, a leading space, an exponent, full-width digits, a lone $, or a value past one word gives
// nullopt.
TEST(WordValue, DecimalOrDollarHexWithinOneWord) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"0", 0}, {"255", 255}, {"65535", 65535}, {"007", 7}, {"$FF", 255}, {"$ff", 255},
        {"$0", 0}, {"$FFFF", 65535}, {"$1F", 31},
        {"", nullopt}, {"-1", nullopt}, {"+1", nullopt}, {"65536", nullopt}, {"70000", nullopt},
        {"$", nullopt}, {"$12345", nullopt}, {"$G", nullopt}, {"1e3", nullopt}, {" 1", nullopt},
        {"１２", nullopt}, {"$-1", nullopt}, {"99999999999999999999", nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWordValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

}  // namespace
}  // namespace morvek::grid
