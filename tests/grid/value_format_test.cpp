/*
 * Checks the grid value formats: format codes and their cycle, one or two 16-bit words shown as
 * text and parsed back, the number used for plotting, and the comma-separated line of per-row
 * codes. A format is a ValueKind plus a reversed-word flag. For 32-bit kinds the flag decides
 * whether the row's word or the next one is the high half. One table of cases serves both the
 * formatting test and the parsing test, so each text must round-trip exactly.
 */
#include "grid/value_format.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace morvek::grid {
namespace {

using Words = std::vector<std::uint16_t>;
using std::nullopt;

// F dereferences the optional from FormatOfCode, so every caller passes a code that FormatOfCode
// knows.
ValueFormat F(const char16_t* code) { return *FormatOfCode(QStringView(code)); }

// Every known code maps to a format whose code is the same text. A default ValueFormat is U16. An
// R flag on a one-word kind is dropped from the code. Codes are matched exactly: the wrong case,
// blanks or a one-word kind with R give nullopt.
TEST(ValueFormatCode, EveryCodeNamesOneFormatBothWays) {
    const char16_t* codes[] = {u"U16", u"S16", u"HEX", u"S32", u"U32", u"F32", u"S32R", u"U32R", u"F32R"};
    for (const char16_t* code : codes) {
        const auto format = FormatOfCode(QStringView(code));
        ASSERT_TRUE(format) << QString::fromUtf16(code).toStdString();
        EXPECT_EQ(FormatCode(*format), QString::fromUtf16(code));
    }
    EXPECT_EQ(F(u"S32R"), (ValueFormat{ValueKind::S32, true}));
    EXPECT_EQ(FormatCode({}), QStringLiteral("U16"));
    // One-word formats carry no word order.
    EXPECT_EQ(FormatCode({ValueKind::S16, true}), QStringLiteral("S16"));
    for (const char16_t* unknown : {u"", u"u16", u"S16R", u"HEXR", u"F64", u" U16", u"U16 "})
        EXPECT_EQ(FormatOfCode(QStringView(unknown)), nullopt) << QString::fromUtf16(unknown).toStdString();
}

// Nine NextFormat steps from the default visit every format, each 32-bit kind followed by its R
// form, and come back to U16.
TEST(ValueFormatCode, TheMarkStepsThroughEveryFormatAndBack) {
    ValueFormat format;
    QStringList seen;
    for (int i = 0; i < 9; ++i) {
        seen << FormatCode(format);
        format = NextFormat(format);
    }
    EXPECT_EQ(seen.join(u','), QStringLiteral("U16,S16,HEX,S32,S32R,U32,U32R,F32,F32R"));
    EXPECT_EQ(format, ValueFormat{});
}

// The words are given in device order. For example U32 {0x1170, 0x0001} is 0x00011170 = 70000, and
// U32R lists the same halves the other way round.
struct Case {
    const char16_t* code;
    Words words;  // the device's order: the row's word, then the next
    const char* text;
};

// Each case both ways: the words show as the text, and the text enters as the words.
const Case kRoundTrips[] = {
    {u"U16", {0}, "0"},
    {u"U16", {65535}, "65535"},
    {u"U16", {65531}, "65531"},
    {u"S16", {65531}, "-5"},
    {u"S16", {32767}, "32767"},
    {u"S16", {32768}, "-32768"},
    {u"S16", {0xFFFF}, "-1"},
    {u"HEX", {0xFFFB}, "$FFFB"},
    {u"HEX", {0x000A}, "$000A"},
    {u"HEX", {0}, "$0000"},
    {u"U32", {0x1170, 0x0001}, "70000"},
    {u"U32R", {0x0001, 0x1170}, "70000"},
    {u"U32", {0xFFFF, 0xFFFF}, "4294967295"},
    {u"S32", {0xFFFF, 0x7FFF}, "2147483647"},
    {u"S32", {0x0000, 0x8000}, "-2147483648"},
    {u"S32R", {0x8000, 0x0000}, "-2147483648"},
    {u"S32", {0xFFFB, 0xFFFF}, "-5"},
    {u"S32", {0xE240, 0x0001}, "123456"},
    {u"S32R", {0x0001, 0xE240}, "123456"},
    {u"F32", {0x0000, 0x3FC0}, "1.5"},
    {u"F32R", {0x3FC0, 0x0000}, "1.5"},
    {u"F32", {0x0000, 0xC0A0}, "-5"},
    {u"F32", {0x0000, 0x0000}, "0"},
    {u"F32", {0xCCCD, 0x3DCC}, "0.1"},
};

TEST(FormatValue, ShowsTheWordsAsTheFormatMeansThem) {
    for (const Case& c : kRoundTrips) {
        // A second word is passed only when the case has one, as for the one-word formats.
        const std::optional<std::uint16_t> second = c.words.size() > 1 ? std::optional(c.words[1]) : nullopt;
        EXPECT_EQ(FormatValue(F(c.code), c.words[0], second), QString::fromLatin1(c.text))
            << QString::fromUtf16(c.code).toStdString() << " " << c.text;
    }
}

TEST(ParseValue, EntersTheTextAsTheWordsInTheDevicesOrder) {
    for (const Case& c : kRoundTrips) {
        // Parsing must give back the case's words in the same device order, so a U32R text yields
        // the high word first.
        EXPECT_EQ(ParseValue(F(c.code), QString::fromLatin1(c.text)), std::optional(c.words))
            << QString::fromUtf16(c.code).toStdString() << " " << c.text;
    }
}

// Float bit patterns with an all-ones exponent show as NaN or ±Inf. A set mantissa bit, as in
// 0x0001 below 0x7F80, makes NaN. A 32-bit format without its second word shows "?". Under U32R
// the first word is the high half, so 0x0001 there reads as 65536.
TEST(FormatValue, FloatsThatAreNoNumberAndMissingSecondWords) {
    struct Shown {
        const char16_t* code;
        std::uint16_t first;
        std::optional<std::uint16_t> second;
        const char* text;
    };
    const Shown cases[] = {
        {u"F32", 0x0000, 0x7FC0, "NaN"},  {u"F32", 0x0000, 0x7F80, "Inf"}, {u"F32", 0x0000, 0xFF80, "-Inf"},
        {u"F32R", 0x7F80, 0x0000, "Inf"}, {u"F32", 0x0001, 0x7F80, "NaN"},
        {u"S32", 5, nullopt, "?"},        {u"F32", 5, nullopt, "?"},
        // The word order decides which word is the high half.
        {u"U32", 0x0001, 0x0000, "1"},    {u"U32R", 0x0001, 0x0000, "65536"},
    };
    for (const Shown& c : cases)
        EXPECT_EQ(FormatValue(F(c.code), c.first, c.second), QString::fromLatin1(c.text)) << c.text;
}

// Refused texts include empty input, a sign where it is not allowed, a leading '+' or blank,
// full-width digits and exponents outside F32. NaN and infinity words in any case are refused, as
// are F32 values beyond float range such as 1e39 and a comma as the decimal mark.
TEST(ParseValue, RefusesMalformedOutOfRangeAndNonNumbers) {
    struct Refused {
        const char16_t* code;
        const char16_t* text;
    };
    const Refused cases[] = {
        {u"U16", u""},           {u"U16", u"65536"},       {u"U16", u"-1"},          {u"U16", u"1.5"},
        {u"U16", u"$"},          {u"U16", u"$10000"},      {u"U16", u"12a"},         {u"U16", u"１２"},
        {u"S16", u"-32769"},     {u"S16", u"32768"},       {u"S16", u"-"},           {u"S16", u"+5"},
        {u"S16", u"--5"},        {u"S16", u" 5"},          {u"HEX", u"$FFFG"},       {u"HEX", u"65536"},
        {u"S32", u"2147483648"}, {u"S32", u"-2147483649"}, {u"S32", u"$100000000"},  {u"S32", u"1e3"},
        {u"U32", u"4294967296"}, {u"U32", u"-1"},          {u"U32", u"99999999999999999999"},
        {u"F32", u"NaN"},        {u"F32", u"nan"},         {u"F32", u"Inf"},         {u"F32", u"-inf"},
        {u"F32", u"infinity"},   {u"F32", u"1e39"},        {u"F32", u"-1e39"},       {u"F32", u"."},
        {u"F32", u"1.5.2"},      {u"F32", u""},            {u"F32", u"$3FC00000"},   {u"F32", u"0x1p3"},
        {u"F32R", u"1,5"},
    };
    for (const Refused& c : cases) {
        EXPECT_EQ(ParseValue(F(c.code), QString::fromUtf16(c.text)), nullopt)
            << QString::fromUtf16(c.code).toStdString() << " " << QString::fromUtf16(c.text).toStdString();
    }
}

// A $ hex text is taken by HEX, S16 and U32. A 32-bit hex value is split into words in the
// format's order. HEX also takes a decimal text, F32 takes an exponent, and "-0" enters as word 0.
TEST(ParseValue, RawHexAndFloatFormsThatAreAccepted) {
    EXPECT_EQ(ParseValue(F(u"HEX"), QStringLiteral("$fffb")), std::optional(Words{0xFFFB}));
    EXPECT_EQ(ParseValue(F(u"HEX"), QStringLiteral("65531")), std::optional(Words{0xFFFB}));
    EXPECT_EQ(ParseValue(F(u"S16"), QStringLiteral("$FFFB")), std::optional(Words{0xFFFB}));
    EXPECT_EQ(ParseValue(F(u"U32"), QStringLiteral("$00011170")), std::optional(Words{0x1170, 0x0001}));
    EXPECT_EQ(ParseValue(F(u"U32R"), QStringLiteral("$00011170")), std::optional(Words{0x0001, 0x1170}));
    EXPECT_EQ(ParseValue(F(u"F32"), QStringLiteral("1.5e0")), std::optional(Words{0x0000, 0x3FC0}));
    EXPECT_EQ(ParseValue(F(u"F32"), QStringLiteral("-0.5")), std::optional(Words{0x0000, 0xBF00}));
    EXPECT_EQ(ParseValue(F(u"S16"), QStringLiteral("-0")), std::optional(Words{0}));
}

// ValueNumber gives the same reading as the shown text, as a double, or nullopt for NaN and a
// missing second word. S32R with 0xFFFF first makes 0xFFFFFFFB, which is -5.
TEST(ValueNumber, PlotsTheFormattedValue) {
    EXPECT_EQ(ValueNumber(F(u"S16"), 65531, nullopt), std::optional(-5.0));
    EXPECT_EQ(ValueNumber(F(u"HEX"), 65531, nullopt), std::optional(65531.0));
    EXPECT_EQ(ValueNumber(F(u"U32"), 0x1170, 0x0001), std::optional(70000.0));
    EXPECT_EQ(ValueNumber(F(u"S32R"), 0xFFFF, 0xFFFB), std::optional(-5.0));
    EXPECT_EQ(ValueNumber(F(u"F32"), 0x0000, 0x3FC0), std::optional(1.5));
    EXPECT_EQ(ValueNumber(F(u"F32"), 0x0000, 0x7FC0), nullopt);
    EXPECT_EQ(ValueNumber(F(u"U32"), 0x1170, nullopt), nullopt);
}

// ParseFormatLine returns exactly as many formats as the row count given. Missing, empty or
// unknown codes become U16, blanks around a code are trimmed and codes past the last row are
// dropped.
TEST(FormatLine, SixteenCodesBothWaysAndU16ForWhatALineDoesNotName) {
    const std::vector<ValueFormat> formats = {F(u"S16"), F(u"U16"), F(u"S32R"), F(u"F32"), F(u"HEX")};
    EXPECT_EQ(ComposeFormatLine(formats), QStringLiteral("S16,U16,S32R,F32,HEX"));
    EXPECT_EQ(ParseFormatLine(QStringLiteral("S16,U16,S32R,F32,HEX"), 5), formats);
    const ValueFormat u16;
    struct Case {
        const char* line;
        std::vector<ValueFormat> formats;
    };
    const Case cases[] = {
        {"", {u16, u16, u16}},                              // missing line
        {"S16", {F(u"S16"), u16, u16}},                     // short
        {"S16,,HEX", {F(u"S16"), u16, F(u"HEX")}},          // an empty code
        {"s16,F64,\xef\xbb\xbfU32", {u16, u16, u16}},    // unknown codes
        {" S16 ,U32R", {F(u"S16"), F(u"U32R"), u16}},       // blanks around a code
        {"S16,S16,S16,S16", {F(u"S16"), F(u"S16"), F(u"S16")}},  // codes past the rows
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFormatLine(QString::fromUtf8(c.line), 3), c.formats) << c.line;
}

}  // namespace
}  // namespace morvek::grid
