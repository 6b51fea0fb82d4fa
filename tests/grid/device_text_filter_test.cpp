#include "grid/device_address.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace morvek::grid {
namespace {

const Maker M = Maker::Mitsubishi;
const Maker K = Maker::Keyence;
const Maker O = Maker::Omron;
const Maker N = Maker::None;

// Types `keys` at the end of the field one by one, filtering after each key.
QString TypeInto(const QString& keys, Maker maker) {
    QString text;
    for (QChar key : keys) text = FilterDeviceText(text + key, maker);
    return text;
}

struct FilterCase {
    Maker maker;
    const char* input;
    const char* expected;
};

TEST(RowDeviceFilter, TypingKeyByKey) {
    const FilterCase cases[] = {
        {M, "q", ""},            {M, "x1f", "X1F"},          {M, "d1a", "D1"},
        {M, "x00", "X0"},        {M, "x0a", "XA"},           {M, "x007", "X7"},
        {M, "x1g", "X1"},        {M, "x0-4", "X0-4"},        {M, "d0.3", "D0.3"},
        {M, "d100.a", "D100."},  {M, "d100.10", "D100.10"},  {M, "w10.a", "W10.A"},
        {M, "1x2", "X2"},        {M, "x 1", "X1"},
        {K, "x1a", "X1"},        {K, "w1a", "W1A"},          {K, "b0f", "BF"},
        {K, "x15-3", "X15-3"},   {K, "y1.f", "Y1."},         {K, "b1.f", "B1.F"},
        {O, "x", ""},            {O, "0012", "12"},          {O, "0.5", "0.5"},
        {O, "0-3", "0-3"},       {O, "100-3", "100-3"},      {O, "1a", "1"},
        {O, "00", "0"},          {O, "-5", "5"},
        {N, "d1a", "D1A"},       {N, "m?", "M?"},
        // Mitsubishi's other devices: names of one or two letters, each
        // number in its device's base; the beginning of a name waits for
        // its second letter.
        {M, "m100-4", "M100-4"}, {M, "sm400", "SM400"},      {M, "sm4a", "SM4"},
        {M, "s", "S"},           {M, "s1", "S"},             {M, "sq", "S"},
        {M, "zr007", "ZR7"},     {M, "tn1a", "TN1"},         {M, "ts0.5", "TS0.5"},
        {M, "sb1f", "SB1F"},     {M, "sw0a", "SWA"},         {M, "dx1f.a", "DX1F.A"},
        {M, "sm400.a", "SM400."}, {M, "c", "C"},             {M, "cn2", "CN2"},
        {M, "r1f", "R1"},        {M, "l00", "L0"},
        // Keyence keeps its five letters.
        {K, "m1", ""},           {K, "sm1", ""},             {K, "r1", ""},
        // Omron: a channel number, or an area letter D, W, H, A before it.
        {O, "d100", "D100"},     {O, "h0005", "H5"},         {O, "a448.3", "A448.3"},
        {O, "w1a", "W1"},        {O, "w10-4", "W10-4"},      {O, "b1", "1"},
        {O, "d00", "D0"},        {O, "dd1", "D1"},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(TypeInto(QString::fromUtf8(c.input), c.maker), QString::fromUtf8(c.expected))
            << static_cast<int>(c.maker) << " typing " << c.input;
    }
}

// One change of the field, such as a paste or an edit in the middle: at most
// one character goes, the first character is judged first, then the last
// offender, then the decimal rule, then leading zeros.
TEST(RowDeviceFilter, OneCharacterPerChange) {
    const FilterCase cases[] = {
        {M, "X007", "X07"},      {O, "0012", "012"},         {M, "x1f", "X1F"},
        {M, "QX1", "X1"},        {M, "X1G!", "X1G"},         {M, "Q1G", "1G"},
        {M, "MX1", "M1"},        {M, "SX1", "S1"},           {M, "SM007", "SM07"},
        {K, "X1AB", "X1B"},      {K, "X1-A.B", "X1-.B"},     {O, "1A-Z", "1A-"},
        {M, "X00-1", "X0-1"},    {M, "X0.5", "X0.5"},        {O, "0.5", "0.5"},
        {O, "00.5", "0.5"},      {O, "0", "0"},              {M, "X", "X"},
        // Deleting the letter of X1F leaves 1F, whose 1 goes: F (a device of
        // its own, the annunciator) remains.
        {M, "1F", "F"},
        // A D typed in front of W1A pushes W out, and the A of the decimal
        // D1A waits for the next change.
        {M, "DW1A", "D1A"},
        // Not ASCII: non-ASCII digits, letters and a character made of two
        // UTF-16 units each go as one character.
        {O, "1\uFF12", "1"},     {M, "X1\u00E9", "X1"},      {M, "X1\U0001F600", "X1"},
        {M, "\U0001F600X1", "X1"},
        // Upper-casing may lengthen the text; only one character goes.
        {M, "X1\u00DF", "X1S"},
    };
    for (const FilterCase& c : cases) {
        EXPECT_EQ(FilterDeviceText(QString::fromUtf8(c.input), c.maker), QString::fromUtf8(c.expected))
            << static_cast<int>(c.maker) << " " << c.input;
    }
}

TEST(RowDeviceFilter, TypingHandlersChooseTheMakerOfTheRow) {
    // Rows 1..8 always follow PLC1, rows 9..16 the row maker.
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("X1A"), 3, K, M, true), "X1");
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("X1A"), 12, K, M, true), "X1A");
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("X1A"), 12, K, M, false), "X1");
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("12A"), 9, K, O, true), "12");
    // A row on a PLC2 without a maker is only upper-cased.
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("z1"), 16, M, N, true), "Z1");
    // Nothing can be typed before PLC1's maker is chosen.
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("X"), 1, N, M, false), "");
    EXPECT_EQ(FilterRowDeviceTyping(QStringLiteral("D1"), 12, N, M, true), "");
}

struct StartDeviceCase {
    Maker maker;
    bool plcSwapped;
    bool historySwitchOn;
    bool addressesEqual;
    const char* input;
    const char* expected;
};

TEST(StartDeviceFilter, AddressesAndPageForm) {
    const StartDeviceCase cases[] = {
        // Ordinary start devices: no suffix, no leading-zero removal.
        {M, false, false, false, "x10-", "X10"},
        {M, false, false, false, "X10.", "X10"},
        {M, false, false, false, "X0A", "X0A"},
        {M, false, false, false, "X007", "X007"},
        {M, false, false, false, "D1A", "D1"},
        {M, false, false, false, "Q1", "1"},
        {M, false, false, false, "sm400", "SM400"},
        {M, false, false, false, "SM4A", "SM4"},
        {M, false, false, false, "SB4A", "SB4A"},
        {M, false, false, false, "S", "S"},
        {K, false, false, false, "SM1", "M1"},
        {O, false, false, false, "d100", "D100"},
        {O, false, false, false, "D1A", "D1"},
        {M, false, false, false, "X1G2H", "X1G2"},
        {K, false, false, false, "X1A", "X1"},
        {K, false, false, false, "W1A", "W1A"},
        {O, false, false, false, "007", "007"},
        {O, false, false, false, "1-", "1"},
        {O, false, false, false, "x", ""},
        {O, false, false, false, "1A2B", "12B"},
        {N, false, false, false, "x10-", "X10-"},
        // The page form while the history pages are reachable.
        {M, false, true, false, "P7", "P7"},
        {M, false, true, false, "P11", "P1"},
        {M, false, true, false, "P10", "P10"},
        {M, false, true, false, "P0", "P"},
        {M, false, true, false, "p", "P"},
        {O, false, true, false, "P3", "P3"},
        {M, true, false, true, "P7", "P7"},
        // A page text that is no number loses its last digit, then its P.
        {M, false, true, false, "P1A", "PA"},
        {M, false, true, false, "PA", "A"},
        // Not reachable: P is not a device letter, nor an Omron digit.
        {M, false, false, false, "P7", "7"},
        {M, true, true, false, "P7", "7"},
        {O, false, false, true, "P3", "3"},
        // A device letter is not the page form, even in history mode.
        {M, false, true, false, "X10-", "X10"},
    };
    for (const StartDeviceCase& c : cases) {
        EXPECT_EQ(FilterStartDeviceText(QString::fromLatin1(c.input), c.maker, c.plcSwapped,
                                        c.historySwitchOn, c.addressesEqual),
                  QString::fromLatin1(c.expected))
            << static_cast<int>(c.maker) << " swapped " << c.plcSwapped << " history "
            << c.historySwitchOn << " equal " << c.addressesEqual << " " << c.input;
    }
}

TEST(StartDeviceFilter, TypingAPageNumberKeyByKey) {
    QString text;
    for (QChar key : QStringLiteral("p100")) text = FilterStartDeviceText(text + key, M, false, true, false);
    EXPECT_EQ(text, "P10");
}

}  // namespace
}  // namespace morvek::grid
