/*
 * Tests the device address rules of each PLC maker: which maker a row follows, the number base of
 * each device letter, parsing and formatting numbers, one-word steps forward and back, filling
 * rows from a start device, address and suffix parsing, and the default first page. Each test
 * walks a table of cases through one function and compares the result with the expected value or
 * status. The helpers Name and TypeInto build readable failure messages and replay keystrokes
 * through FilterDeviceText. No test depends on another's state.
 */
#include "grid/device_address.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace morvek::grid {
namespace {

using std::nullopt;

// Gives a printable maker name for failure messages; Maker::None and any value outside the listed
// cases fall through to "None".
const char* Name(Maker maker) {
    switch (maker) {
    case Maker::Mitsubishi: return "Mitsubishi";
    case Maker::Keyence: return "Keyence";
    case Maker::Omron: return "Omron";
    case Maker::None: break;
    }
    return "None";
}

// Types `keys` one by one at the end of an empty field, filtering after each
// key as the field's typing handler does.
QString TypeInto(const QString& keys, Maker maker) {
    QString text;
    // Each key is appended and the whole text filtered again, so the filter always sees its own
    // last output plus one key. For example, Mitsubishi "d1a" gives "D", "D1", then "D1" again,
    // because D takes decimal numbers and the filter drops "A".
    for (QChar key : keys) text = FilterDeviceText(text + key, maker);
    return text;
}

// The cases show rows 0 to 8 following PLC1 even with the switch set, rows 9 to 16 following PLC2
// only when switched, and rows 17 and -1 having no maker.
TEST(RowMaker, FollowsPlc1ExceptForRowsSwitchedToPlc2) {
    const Maker m = Maker::Mitsubishi;
    const Maker o = Maker::Omron;
    struct Case { int row; bool onPlc2; Maker expected; };
    const Case cases[] = {
        {0, true, m},  {1, true, m},   {8, true, m},  {9, false, m}, {9, true, o},
        {16, true, o}, {16, false, m}, {17, true, Maker::None}, {-1, false, Maker::None},
    };
    for (const Case& c : cases) {
        // The row and flag are streamed so that a failure names the case in the table.
        EXPECT_EQ(RowMaker(c.row, m, o, c.onPlc2), c.expected) << "row " << c.row << " onPlc2 " << c.onPlc2;
    }
    // A row on PLC2 while PLC2 has no maker has no syntax at all.
    EXPECT_EQ(RowMaker(12, m, Maker::None, true), Maker::None);
}

// The three flags are read in Mitsubishi, Keyence, Omron order and the first true one wins; all
// false gives None.
TEST(RowMaker, FirstSetFlagWinsInMakerOrder) {
    EXPECT_EQ(MakerFromFlags(false, false, false), Maker::None);
    EXPECT_EQ(MakerFromFlags(true, true, true), Maker::Mitsubishi);
    EXPECT_EQ(MakerFromFlags(false, true, true), Maker::Keyence);
    EXPECT_EQ(MakerFromFlags(false, false, true), Maker::Omron);
}

// Mitsubishi numbers X, Y, B and W in hex; Keyence numbers only B and W in hex. Omron gives base
// 10 whatever the letter, even a null QChar. An unknown or lower-case letter, or Maker::None,
// gives no base.
TEST(DeviceNumber, BaseOfEachMakerAndLetter) {
    struct Case { Maker maker; char16_t letter; std::optional<int> base; };
    const Case cases[] = {
        {Maker::Mitsubishi, u'X', 16}, {Maker::Mitsubishi, u'Y', 16}, {Maker::Mitsubishi, u'B', 16},
        {Maker::Mitsubishi, u'W', 16}, {Maker::Mitsubishi, u'D', 10}, {Maker::Mitsubishi, u'M', 10},
        {Maker::Keyence, u'X', 10},    {Maker::Keyence, u'Y', 10},    {Maker::Keyence, u'B', 16},
        {Maker::Keyence, u'W', 16},    {Maker::Keyence, u'D', 10},    {Maker::Keyence, u'R', nullopt},
        {Maker::Mitsubishi, u'x', nullopt},  // letters are upper case
        {Maker::Omron, u'X', 10},      {Maker::Omron, QChar().unicode(), 10},
        {Maker::None, u'D', nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeviceNumberBase(QChar(c.letter), c.maker), c.base)
            << Name(c.maker) << " " << QString(QChar(c.letter)).toStdString();
    }
}

// Only ASCII digits of the base are accepted, hex in either case, leading zeros allowed. Signs,
// spaces, points and empty text fail. The result must also fit a signed 32-bit int: "7FFFFFFF"
// parses, but "80000000" (2147483648) fails even though the value type is qint64.
TEST(DeviceNumber, ParsesOnlyPlainNumbersOfItsBase) {
    struct Case { const char* digits; int base; std::optional<qint64> value; };
    const Case cases[] = {
        {"0", 10, 0},           {"100", 10, 100},       {"007", 10, 7},
        {"1F0", 16, 0x1F0},     {"1f0", 16, 0x1F0},     {"7FFFFFFF", 16, 0x7FFFFFFF},
        {"2147483647", 10, 2147483647},
        {"", 10, nullopt},      {"1A", 10, nullopt},    {"1G", 16, nullopt},
        {"-3", 10, nullopt},    {"+3", 10, nullopt},    {" 3", 10, nullopt},
        {"1.5", 10, nullopt},   {"80000000", 16, nullopt}, {"2147483648", 10, nullopt},
        {"99999999999999999999999", 10, nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(QString::fromLatin1(c.digits), c.base), c.value)
            << c.digits << " base " << c.base;
    }
    // Full-width and other non-ASCII digits are not device digits.
    EXPECT_EQ(ParseNumber(QStringLiteral("１２"), 10), nullopt);
}

// Formatting takes values above the parse range, so "80000000" can be produced here although
// ParseNumber rejects it.
TEST(DeviceNumber, FormatsUpperCaseWithoutLeadingZeros) {
    EXPECT_EQ(FormatNumber(0, 16), "0");
    EXPECT_EQ(FormatNumber(0x1F0, 16), "1F0");
    EXPECT_EQ(FormatNumber(0xABCDEF, 16), "ABCDEF");
    EXPECT_EQ(FormatNumber(100, 10), "100");
    EXPECT_EQ(FormatNumber(0x80000000LL, 16), "80000000");
}

// Every maker and letter: one-word steps of the first and last row, the fill
// (three rows from the text) and what typing the letter, "1" and "a" leaves.
TEST(DeviceAddressRules, EachMakerAndLetter) {
    struct Case {
        Maker maker;
        const char* text;
        // The forward field's empty optional stands for a conversion error, unlike a step that
        // leaves the text unchanged.
        std::optional<const char*> forward;  // no value: conversion error
        std::optional<const char*> back;
        // The fill status and rows come from FillAddresses with a count of three.
        AddressParse fillStatus;
        QStringList fill;
        // What TypeInto leaves after typing the lower-cased device name and then "1a"; Omron cases
        // type only "1a".
        const char* typed1a;
    };
    const auto ok = AddressParse::Ok;
    // Worked steps: Mitsubishi X1F0 is hex, so one word is +0x10 and gives X200. Mitsubishi M100
    // is decimal but a bit device, so a word is sixteen points: 116 forward, 84 back. Keyence X15
    // is decimal and forward lands on the next multiple of ten (X20), while back drops to the
    // multiple below and one word less (X0). A step that would go below zero leaves the text, as
    // TS0 and R0 show.
    const Case cases[] = {
        {Maker::Mitsubishi, "X1F0", "X200", "X1E0", ok, {"X1F0", "X200", "X210"}, "X1A"},
        {Maker::Mitsubishi, "Y100", "Y110", "YF0", ok, {"Y100", "Y110", "Y120"}, "Y1A"},
        {Maker::Mitsubishi, "BFF0", "B1000", "BFE0", ok, {"BFF0", "B1000", "B1010"}, "B1A"},
        {Maker::Mitsubishi, "W1F", "W20", "W1E", ok, {"W1F", "W20", "W21"}, "W1A"},
        {Maker::Mitsubishi, "D100", "D101", "D99", ok, {"D100", "D101", "D102"}, "D1"},
        // A bit device steps sixteen points a word, in its own base.
        {Maker::Mitsubishi, "M100", "M116", "M84", ok, {"M100", "M116", "M132"}, "M1"},
        {Maker::Mitsubishi, "L16", "L32", "L0", ok, {"L16", "L32", "L48"}, "L1"},
        {Maker::Mitsubishi, "SM400", "SM416", "SM384", ok, {"SM400", "SM416", "SM432"}, "SM1"},
        {Maker::Mitsubishi, "TS0", "TS16", "TS0", ok, {"TS0", "TS16", "TS32"}, "TS1"},
        {Maker::Mitsubishi, "CC20", "CC36", "CC4", ok, {"CC20", "CC36", "CC52"}, "CC1"},
        {Maker::Mitsubishi, "SB1F0", "SB200", "SB1E0", ok, {"SB1F0", "SB200", "SB210"}, "SB1A"},
        {Maker::Mitsubishi, "DX100", "DX110", "DXF0", ok, {"DX100", "DX110", "DX120"}, "DX1A"},
        // Word devices step by one.
        {Maker::Mitsubishi, "SD100", "SD101", "SD99", ok, {"SD100", "SD101", "SD102"}, "SD1"},
        {Maker::Mitsubishi, "ZR10", "ZR11", "ZR9", ok, {"ZR10", "ZR11", "ZR12"}, "ZR1"},
        {Maker::Mitsubishi, "R0", "R1", "R0", ok, {"R0", "R1", "R2"}, "R1"},
        {Maker::Mitsubishi, "TN5", "TN6", "TN4", ok, {"TN5", "TN6", "TN7"}, "TN1"},
        {Maker::Mitsubishi, "CN199", "CN200", "CN198", ok, {"CN199", "CN200", "CN201"}, "CN1"},
        {Maker::Mitsubishi, "SW1F", "SW20", "SW1E", ok, {"SW1F", "SW20", "SW21"}, "SW1A"},
        {Maker::Mitsubishi, "Q100", "Q100", "Q100", AddressParse::UnknownLetter, {}, ""},
        {Maker::Keyence, "X15", "X20", "X0", ok, {"X15", "X25", "X35"}, "X1"},
        {Maker::Keyence, "Y1005", "Y1010", "Y990", ok, {"Y1005", "Y1015", "Y1025"}, "Y1"},
        {Maker::Keyence, "B1F0", "B200", "B1E0", ok, {"B1F0", "B200", "B210"}, "B1A"},
        {Maker::Keyence, "WFF", "W100", "WFE", ok, {"WFF", "W100", "W101"}, "W1A"},
        {Maker::Keyence, "D0", "D1", "D0", ok, {"D0", "D1", "D2"}, "D1"},
        {Maker::Keyence, "R10", "R10", "R10", AddressParse::UnknownLetter, {}, ""},
        // Keyence keeps its own devices: no M, no SM.
        {Maker::Keyence, "M100", "M100", "M100", AddressParse::UnknownLetter, {}, ""},
        {Maker::Keyence, "SM400", "SM400", "SM400", AddressParse::UnknownLetter, {}, ""},
        {Maker::Omron, "15", "16", "14", ok, {"15", "16", "17"}, "1"},
        // Texts left from an MC maker after switching to Omron.
        {Maker::Omron, "X10", nullopt, "X10", AddressParse::NoAddress, {}, "1"},
        {Maker::Omron, "B10", nullopt, "B10", AddressParse::NotANumber, {}, "1"},
        // Omron's areas: DM, W, H and A words, numbered in decimal like a channel.
        {Maker::Omron, "D10", "D11", "D9", ok, {"D10", "D11", "D12"}, "1"},
        {Maker::Omron, "W0", "W1", "W0", ok, {"W0", "W1", "W2"}, "1"},
        {Maker::Omron, "H5", "H6", "H4", ok, {"H5", "H6", "H7"}, "1"},
        {Maker::Omron, "A448", "A449", "A447", ok, {"A448", "A449", "A450"}, "1"},
        // No maker: nothing steps, nothing fills, typing is only upper-cased.
        {Maker::None, "D100", "D100", "D100", AddressParse::NoAddress, {}, "D1A"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Adds the maker and text to every failing expectation in this iteration, since the checks
        // below stream nothing themselves.
        SCOPED_TRACE(std::string(Name(c.maker)) + " " + c.text);
        // Converts the table's optional C string so that an empty optional still compares as a
        // conversion error.
        const auto asText = [](std::optional<const char*> s) -> std::optional<QString> {
            if (!s) return nullopt;
            return QString::fromLatin1(*s);
        };
        EXPECT_EQ(StepTextForward(text, c.maker), asText(c.forward));
        EXPECT_EQ(StepTextBack(text, c.maker), asText(c.back));
        const FillResult fill = FillAddresses(text, c.maker, 3);
        EXPECT_EQ(fill.status, c.fillStatus);
        EXPECT_EQ(fill.texts, c.fill);
        // When no device name is recognised, the first character stands in for it, e.g. "Q" for
        // "Q100"; this relies on every case text being non-empty.
        const QString name = DeviceName(text, c.maker).value_or(QString(text.front()));
        // Omron rows type only "1a", so the Omron checks always start from an empty field,
        // whatever the case's text.
        const QString keys = c.maker == Maker::Omron ? QStringLiteral("1a") : name.toLower() + "1a";
        EXPECT_EQ(TypeInto(keys, c.maker), QString::fromLatin1(c.typed1a));
    }
}

// From 0x100, a hex letter and Mitsubishi's decimal bit device M both add sixteen (0x110). Word
// devices add one (0x101), and Keyence X and Y add ten (0x10A) with no alignment to a multiple of
// ten. An unknown letter and Maker::None give no value.
TEST(DeviceAddressRules, WordStepOfEachLetter) {
    struct Case { Maker maker; char16_t letter; std::optional<qint64> next; };
    const Case cases[] = {
        {Maker::Mitsubishi, u'X', 0x110}, {Maker::Mitsubishi, u'Y', 0x110}, {Maker::Mitsubishi, u'B', 0x110},
        {Maker::Mitsubishi, u'W', 0x101}, {Maker::Mitsubishi, u'D', 0x101}, {Maker::Mitsubishi, u'M', 0x110},
        {Maker::Keyence, u'X', 0x10A},    {Maker::Keyence, u'Y', 0x10A},    {Maker::Keyence, u'B', 0x110},
        {Maker::Keyence, u'W', 0x101},    {Maker::Keyence, u'D', 0x101},    {Maker::Keyence, u'Q', nullopt},
        {Maker::Omron, QChar().unicode(), 0x101}, {Maker::None, u'D', nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepWord(QChar(c.letter), 0x100, c.maker), c.next)
            << Name(c.maker) << " " << QString(QChar(c.letter)).toStdString();
    }
}

// Text that is empty, has an unknown letter or is lower case comes back unchanged. Text whose
// number fails to convert gives no value. X7FFFFFF0 steps to X80000000, a text that itself no
// longer converts, as the X80000000 case shows.
TEST(OneWordStep, ForwardExamples) {
    struct Case { Maker maker; const char* text; std::optional<const char*> next; };
    const Case cases[] = {
        {Maker::Mitsubishi, "XF0", "X100"}, {Maker::Mitsubishi, "D99", "D100"},
        {Maker::Mitsubishi, "W9", "WA"},    {Maker::Mitsubishi, "X8", "X18"},
        {Maker::Keyence, "X150", "X160"},   {Maker::Keyence, "X5", "X10"},
        {Maker::Keyence, "X0", "X10"},      {Maker::Keyence, "Y159", "Y160"},
        {Maker::Omron, "15", "16"},         {Maker::Omron, "0", "1"},
        // No upper bound.
        {Maker::Mitsubishi, "X7FFFFFF0", "X80000000"},
        // Empty field, another letter and a lower-case letter stay.
        {Maker::Mitsubishi, "", ""},        {Maker::Omron, "", ""},
        {Maker::Mitsubishi, "Q5", "Q5"},    {Maker::Mitsubishi, "x10", "x10"},
        {Maker::Mitsubishi, "sm10", "sm10"},
        // Number parts that do not convert under the maker.
        {Maker::Keyence, "X1F", nullopt},   {Maker::Mitsubishi, "X", nullopt},
        {Maker::Mitsubishi, "D1.5", nullopt}, {Maker::Mitsubishi, "X80000000", nullopt},
        {Maker::Omron, "abc", nullopt},
    };
    for (const Case& c : cases) {
        // An empty expected value means the step must report a conversion error.
        std::optional<QString> expected;
        if (c.next) expected = QString::fromLatin1(*c.next);
        EXPECT_EQ(StepTextForward(QString::fromLatin1(c.text), c.maker), expected)
            << Name(c.maker) << " " << c.text;
    }
}

// A step below zero leaves the text as it was (X8, D0, W0, Keyence X5 and BF, Omron 0). Keyence X
// first drops to its multiple of ten: X25 goes to X10, X19 to X0. Omron's non-numbers stay
// unchanged where the forward step fails.
TEST(OneWordStep, BackExamples) {
    struct Case { Maker maker; const char* text; std::optional<const char*> previous; };
    const Case cases[] = {
        {Maker::Mitsubishi, "X10", "X0"},   {Maker::Mitsubishi, "X8", "X8"},
        {Maker::Mitsubishi, "X18", "X8"},   {Maker::Mitsubishi, "D0", "D0"},
        {Maker::Mitsubishi, "D100", "D99"}, {Maker::Mitsubishi, "WA", "W9"},
        {Maker::Mitsubishi, "W0", "W0"},    {Maker::Mitsubishi, "B100", "BF0"},
        {Maker::Keyence, "X10", "X0"},      {Maker::Keyence, "X25", "X10"},
        {Maker::Keyence, "X5", "X5"},       {Maker::Keyence, "X19", "X0"},
        {Maker::Keyence, "B10", "B0"},      {Maker::Keyence, "BF", "BF"},
        {Maker::Omron, "0", "0"},           {Maker::Omron, "16", "15"},
        // Omron takes a non-number as 0: the text stays and nothing fails.
        {Maker::Omron, "X10", "X10"},       {Maker::Omron, "1.5", "1.5"},
        {Maker::Mitsubishi, "", ""},        {Maker::Keyence, "M10", "M10"},
        {Maker::Keyence, "X1F", nullopt},   {Maker::Keyence, "Y", nullopt},
    };
    for (const Case& c : cases) {
        std::optional<QString> expected;
        if (c.previous) expected = QString::fromLatin1(*c.previous);
        EXPECT_EQ(StepTextBack(QString::fromLatin1(c.text), c.maker), expected)
            << Name(c.maker) << " " << c.text;
    }
}

// Every start is already on a word boundary, so back must undo forward exactly. For Keyence Y160
// the step goes to Y170, which floors to itself and goes back to Y160.
TEST(OneWordStep, BackUndoesForwardOnWordBoundaries) {
    for (Maker maker : {Maker::Mitsubishi, Maker::Keyence}) {
        for (const char* start : {"X0", "Y160", "B1F0", "W0", "WFF", "D0", "D99"}) {
            const QString text = QString::fromLatin1(start);
            const auto next = StepTextForward(text, maker);
            // ASSERT stops the test here, because dereferencing an empty next below would be
            // invalid.
            ASSERT_TRUE(next) << Name(maker) << " " << start;
            EXPECT_EQ(StepTextBack(*next, maker), text) << Name(maker) << " " << start;
        }
    }
}

// Fill upper-cases and rewrites the start in canonical form (X007 becomes X7, X17). It steps
// Keyence X15 by ten with no alignment, unlike StepTextForward. A count of zero is Ok with no
// rows. Each failing start gives its own status: no address, unknown letter or not a number.
TEST(Fill, RangesAndStartDevices) {
    struct Case { Maker maker; const char* start; int count; AddressParse status; QStringList texts; };
    const auto ok = AddressParse::Ok;
    const Case cases[] = {
        {Maker::Mitsubishi, "D100", 4, ok, {"D100", "D101", "D102", "D103"}},
        {Maker::Keyence, "X15", 3, ok, {"X15", "X25", "X35"}},
        {Maker::Omron, "100", 3, ok, {"100", "101", "102"}},
        {Maker::Mitsubishi, "x1f", 2, ok, {"X1F", "X2F"}},        // upper-cased first
        {Maker::Mitsubishi, "X007", 2, ok, {"X7", "X17"}},         // canonical output
        {Maker::Keyence, "W9", 2, ok, {"W9", "WA"}},
        {Maker::Mitsubishi, "D5", 0, ok, {}},
        {Maker::Mitsubishi, "X", 3, AddressParse::NoAddress, {}},  // a lone letter
        {Maker::Mitsubishi, "", 3, AddressParse::NoAddress, {}},
        {Maker::Mitsubishi, "P3", 3, AddressParse::UnknownLetter, {}},
        {Maker::Mitsubishi, "D1A", 3, AddressParse::NotANumber, {}},
        {Maker::Keyence, "X1F", 3, AddressParse::NotANumber, {}},
        {Maker::Omron, "", 3, AddressParse::NoAddress, {}},
        {Maker::Omron, "X5", 3, AddressParse::NoAddress, {}},
        {Maker::Omron, "P3", 3, AddressParse::NotANumber, {}},
        {Maker::None, "D100", 3, AddressParse::NoAddress, {}},
    };
    for (const Case& c : cases) {
        const FillResult fill = FillAddresses(QString::fromLatin1(c.start), c.maker, c.count);
        EXPECT_EQ(fill.status, c.status) << Name(c.maker) << " " << c.start;
        EXPECT_EQ(fill.texts, c.texts) << Name(c.maker) << " " << c.start;
    }
}

// Sixteen Mitsubishi X rows from X1F0 end at 0x1F0 + 15 × 0x10 = 0x2E0; decimal word devices end
// fifteen above the start.
TEST(Fill, SixteenRowsFromAStartDevice) {
    const FillResult mitsubishi = FillAddresses(QStringLiteral("X1F0"), Maker::Mitsubishi, 16);
    ASSERT_EQ(mitsubishi.texts.size(), 16);
    EXPECT_EQ(mitsubishi.texts.front(), "X1F0");
    EXPECT_EQ(mitsubishi.texts[1], "X200");
    EXPECT_EQ(mitsubishi.texts.back(), "X2E0");

    const FillResult keyence = FillAddresses(QStringLiteral("D0"), Maker::Keyence, 16);
    EXPECT_EQ(keyence.texts.back(), "D15");
    const FillResult omron = FillAddresses(QStringLiteral("100"), Maker::Omron, 16);
    EXPECT_EQ(omron.texts.back(), "115");
}

// The number is written in the base of the maker's letter: X 26 is "X1A" on Mitsubishi but "X26"
// on Keyence. A name the maker does not have (X on Omron, M on Keyence, anything on None) formats
// to an empty string.
TEST(DeviceAddress, FormatsInTheLettersBase) {
    const auto format = [](const char* name, qint64 number, Maker maker) {
        return FormatDeviceAddress({QString::fromLatin1(name), number}, maker);
    };
    EXPECT_EQ(format("W", 0x1A, Maker::Mitsubishi), "W1A");
    EXPECT_EQ(format("W", 0x1A, Maker::Keyence), "W1A");
    EXPECT_EQ(format("X", 26, Maker::Mitsubishi), "X1A");
    EXPECT_EQ(format("X", 26, Maker::Keyence), "X26");
    EXPECT_EQ(format("", 26, Maker::Omron), "26");
    EXPECT_EQ(format("D", 26, Maker::Omron), "D26");
    EXPECT_EQ(format("X", 26, Maker::Omron), "");
    EXPECT_EQ(format("SB", 26, Maker::Mitsubishi), "SB1A");
    EXPECT_EQ(format("SM", 26, Maker::Mitsubishi), "SM26");
    EXPECT_EQ(format("M", 26, Maker::Keyence), "");
    EXPECT_EQ(format("D", 26, Maker::None), "");

    // Parsing upper-cases first, so "w1a" gives W with the hex number 0x1A.
    const ParsedAddress parsed = ParseDeviceAddress(QStringLiteral("w1a"), Maker::Keyence);
    EXPECT_EQ(parsed.status, AddressParse::Ok);
    EXPECT_EQ(parsed.address, (DeviceAddress{QStringLiteral("W"), 0x1A}));
    // A name without its number is no address yet.
    EXPECT_EQ(ParseDeviceAddress(QStringLiteral("SM"), Maker::Mitsubishi).status, AddressParse::NoAddress);
    // The two-letter name SM is taken whole, leaving 7 as a decimal number.
    EXPECT_EQ(ParseDeviceAddress(QStringLiteral("sm7"), Maker::Mitsubishi).address,
              (DeviceAddress{QStringLiteral("SM"), 7}));
}

// A "." anywhere makes a bit suffix, and the device is everything before it, so "D1-2.3" keeps
// "D1-2". Otherwise a "-" makes a count suffix. Bits are hex only when the first character is A to
// F. Counts are plain decimal. A suffix that fails to convert keeps its kind but has no value.
TEST(Suffix, SplitsBitAndCount) {
    struct Case {
        const char* text;
        const char* device;
        SuffixKind suffix;
        std::optional<int> bit;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"D100", "D100", SuffixKind::None, nullopt, nullopt},
        {"", "", SuffixKind::None, nullopt, nullopt},
        {"D100.10", "D100", SuffixKind::Bit, 10, nullopt},
        {"W10.A", "W10", SuffixKind::Bit, 10, nullopt},     // .A and .10 are the same bit
        {"X0.F", "X0", SuffixKind::Bit, 15, nullopt},
        {"D1.0", "D1", SuffixKind::Bit, 0, nullopt},
        {"W1.AB", "W1", SuffixKind::Bit, 0xAB, nullopt},     // hex when it starts with A..F
        {"W1.1A", "W1", SuffixKind::Bit, nullopt, nullopt},  // else decimal: no value
        {"D100.", "D100", SuffixKind::Bit, nullopt, nullopt},
        {"D100.3-2", "D100", SuffixKind::Bit, nullopt, nullopt},  // "." first: 3-2 is no number
        {"D1-2.3", "D1-2", SuffixKind::Bit, 3, nullopt},     // the device is what precedes "."
        {"D100-4", "D100", SuffixKind::Count, nullopt, 4},
        {"0-3", "0", SuffixKind::Count, nullopt, 3},
        {"X0-10", "X0", SuffixKind::Count, nullopt, 10},
        {"D5-", "D5", SuffixKind::Count, nullopt, nullopt},
        {"D5--3", "D5", SuffixKind::Count, nullopt, nullopt},
        {"D5-A", "D5", SuffixKind::Count, nullopt, nullopt},  // counts are decimal
    };
    for (const Case& c : cases) {
        const RowDeviceText parsed = ParseRowDeviceText(QString::fromLatin1(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed.device, QString::fromLatin1(c.device));
        EXPECT_EQ(parsed.suffix, c.suffix);
        EXPECT_EQ(parsed.bit, c.bit);
        EXPECT_EQ(parsed.count, c.count);
    }
}

// The text is cut at whichever of "." or "-" comes first, so "D100-2.3" keeps "D100", where
// ParseRowDeviceText would keep "D100-2"; ".5" leaves nothing.
TEST(Suffix, ExitKeepsTheTextBeforeAnySuffix) {
    struct Case { const char* text; const char* kept; };
    const Case cases[] = {
        {"D100.3-2", "D100"}, {"D100-2.3", "D100"}, {"D100-4", "D100"},
        {"W10.A", "W10"},     {"D100", "D100"},     {"", ""}, {".5", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripDeviceSuffix(QString::fromLatin1(c.text)), QString::fromLatin1(c.kept)) << c.text;
    }
}

// Mitsubishi pages step X by 0x10, so index 10 is XA0. Keyence steps X by ten, so index 10 is
// X100. Omron counts channels 0 to 15, and Maker::None leaves every row empty.
TEST(FirstPage, DefaultsOfEachMaker) {
    const auto mitsubishi = DefaultFirstPage(Maker::Mitsubishi);
    EXPECT_EQ(mitsubishi[0], "X0");
    EXPECT_EQ(mitsubishi[1], "X10");
    EXPECT_EQ(mitsubishi[10], "XA0");
    EXPECT_EQ(mitsubishi[15], "XF0");
    const auto keyence = DefaultFirstPage(Maker::Keyence);
    EXPECT_EQ(keyence[0], "X0");
    EXPECT_EQ(keyence[10], "X100");
    EXPECT_EQ(keyence[15], "X150");
    const auto omron = DefaultFirstPage(Maker::Omron);
    EXPECT_EQ(omron[0], "0");
    EXPECT_EQ(omron[15], "15");
    for (const QString& text : DefaultFirstPage(Maker::None)) EXPECT_TRUE(text.isEmpty());

    // Each default page is a fill of sixteen rows, in canonical form.
    for (Maker maker : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron}) {
        const auto page = DefaultFirstPage(maker);
        // The whole page must equal a fill of kRowCount rows from its first entry, which also
        // fixes the page size.
        const QStringList fill = FillAddresses(page[0], maker, kRowCount).texts;
        EXPECT_EQ(QStringList(page.begin(), page.end()), fill) << Name(maker);
        // Typing each entry through the filter must leave it unchanged, so the defaults are
        // already in the form the filter settles on.
        for (const QString& text : page) EXPECT_EQ(TypeInto(text, maker), text) << Name(maker);
    }
}

}  // namespace
}  // namespace morvek::grid
