// The output rules that need no window: data texts, page steps and rotation, and the page keys' block moves.

#include <gtest/gtest.h>

#include "output/output_rules.h"
#include "support/qt_printers.h"

namespace {

using namespace morvek::output;
using morvek::grid::Maker;

// Checks the windowless output rules in morvek::output by calling them directly on literal inputs:
// bit weights and 16-bit word parsing, page stepping, page labels and rotation, block moves per
// maker and device letter, and row-tag and bit-button name parsing. The table-driven tests use
// SCOPED_TRACE so that a failure names its case, and they stop at a wrong status before reading
// rows. RowTagsAndBitButtonNames sits after the anonymous namespace closes, unlike the other
// tests.
TEST(OutputRulesTest, BitWeightsAndWords) {
    // Bit n weighs 2^(n-1) for n from 1 to 16, so bit 16 is 32768; any other n weighs 0.
    EXPECT_EQ(BitWeight(1), 1);
    EXPECT_EQ(BitWeight(16), 32768);
    EXPECT_EQ(BitWeight(0), 0);
    EXPECT_EQ(BitWeight(17), 0);
    // A word is a decimal from 0 to 65535; anything larger, negative or empty gives nullopt.
    EXPECT_EQ(ParseWord("65535"), 65535);
    EXPECT_EQ(ParseWord("65536"), std::nullopt);
    EXPECT_EQ(ParseWord("-1"), std::nullopt);
    EXPECT_EQ(ParseWord(""), std::nullopt);
}

TEST(OutputRulesTest, PagesWrapAndRotate) {
    // Pages run from 1 to PageCount and wrap both ways; a start outside that range gives nullopt.
    EXPECT_EQ(StepPage(10, true), 1);
    EXPECT_EQ(StepPage(1, false), 10);
    EXPECT_EQ(StepPage(4, true), 5);
    EXPECT_EQ(StepPage(4, false), 3);
    EXPECT_EQ(StepPage(0, true), std::nullopt);
    EXPECT_EQ(StepPage(11, false), std::nullopt);
    // The label pads a one-digit page with a space, so both labels have three characters.
    EXPECT_EQ(PageLabel(1), "P 1");
    EXPECT_EQ(PageLabel(10), "P10");

    PageTable<QString> pages;
    for (int p = 1; p <= PageCount; ++p) pages[p][1] = QStringLiteral("page%1").arg(p);
    PageTable<QString> rotated = pages;
    // Rotating to page 4 gives page p the old page (p+2)%10+1: page 1 gets page 4, page 7 gets
    // page 10 and page 8 gets page 1.
    RotatePagesToFront(rotated, 4);
    for (int p = 1; p <= PageCount; ++p)
        EXPECT_EQ(rotated[p][1], QStringLiteral("page%1").arg((p + 2) % PageCount + 1)) << "page " << p;
    // Page 1 is already first, and 0 and 11 are out of range, so all three leave the table as it
    // was.
    for (int unchanged : {0, 1, 11}) {
        PageTable<QString> same = pages;
        RotatePagesToFront(same, unchanged);
        EXPECT_EQ(same, pages) << unchanged;
    }
}

struct MoveCase {
    const char* name;
    Maker maker;
    const char* reference;
    bool down;
    BlockMoveStatus status;
    const char* first;  // row 1 after the move
    const char* last;   // row 16
};

TEST(OutputRulesTest, BlockMovesPerMakerAndLetter) {
    using S = BlockMoveStatus;
    // Mitsubishi X counts in hex with a step of 0x10 per row, so 16 rows span 0x100 (XF0 down
    // gives X100 … X1F0); D steps by 1 (D115 down gives D116 … D131); M steps by 16 (M116 + 15*16
    // = M356); Keyence X steps by 10 (X160 … X310); a move up that would go below 0 starts at 0.
    const MoveCase cases[] = {
        {"Mitsubishi X down", Maker::Mitsubishi, "XF0", true, S::Moved, "X100", "X1F0"},
        {"Mitsubishi X up from X100", Maker::Mitsubishi, "X100", false, S::Moved, "X0", "XF0"},
        {"Mitsubishi X up from X200", Maker::Mitsubishi, "X200", false, S::Moved, "X100", "X1F0"},
        {"Mitsubishi Y up from X10 starts at 0", Maker::Mitsubishi, "Y10", false, S::Moved, "Y0", "YF0"},
        {"Mitsubishi B down", Maker::Mitsubishi, "B1F0", true, S::Moved, "B200", "B2F0"},
        {"Mitsubishi D down", Maker::Mitsubishi, "D115", true, S::Moved, "D116", "D131"},
        {"Mitsubishi D up from D10", Maker::Mitsubishi, "D10", false, S::Moved, "D0", "D15"},
        {"Mitsubishi D up from D100", Maker::Mitsubishi, "D100", false, S::Moved, "D84", "D99"},
        {"Mitsubishi W down", Maker::Mitsubishi, "W1F", true, S::Moved, "W20", "W2F"},
        {"Mitsubishi W up from W20", Maker::Mitsubishi, "W20", false, S::Moved, "W10", "W1F"},
        {"Mitsubishi W up from W10 starts at 0", Maker::Mitsubishi, "W10", false, S::Moved, "W0", "WF"},
        {"Mitsubishi up from X0 moves nothing", Maker::Mitsubishi, "X0", false, S::Nothing, "", ""},
        {"Mitsubishi other letter", Maker::Mitsubishi, "Q100", true, S::Nothing, "", ""},
        {"Mitsubishi M down by sixteen points", Maker::Mitsubishi, "M100", true, S::Moved, "M116", "M356"},
        {"Mitsubishi SB down in hex", Maker::Mitsubishi, "SB0", true, S::Moved, "SB10", "SB100"},
        {"Mitsubishi SD up", Maker::Mitsubishi, "SD32", false, S::Moved, "SD16", "SD31"},
        {"Mitsubishi SM up from SM0 moves nothing", Maker::Mitsubishi, "SM0", false, S::Nothing, "", ""},
        {"Keyence has no M", Maker::Keyence, "M100", true, S::Nothing, "", ""},
        {"Omron DM down", Maker::Omron, "D15", true, S::Moved, "D16", "D31"},
        {"Omron H up from H10", Maker::Omron, "H10", false, S::Moved, "H0", "H15"},
        {"Mitsubishi too short", Maker::Mitsubishi, "X", true, S::Nothing, "", ""},
        {"Mitsubishi D not a number", Maker::Mitsubishi, "D1A", true, S::NotANumber, "", ""},
        {"Keyence X down", Maker::Keyence, "X150", true, S::Moved, "X160", "X310"},
        {"Keyence X up from X160", Maker::Keyence, "X160", false, S::Moved, "X0", "X150"},
        {"Keyence X up from X325", Maker::Keyence, "X325", false, S::Moved, "X160", "X310"},
        {"Keyence Y down from Y5", Maker::Keyence, "Y5", true, S::Moved, "Y10", "Y160"},
        {"Keyence X up from X00 moves nothing", Maker::Keyence, "X00", false, S::Nothing, "", ""},
        {"Keyence B down", Maker::Keyence, "B0", true, S::Moved, "B10", "B100"},
        {"Keyence W down", Maker::Keyence, "WF", true, S::Moved, "W10", "W1F"},
        {"Keyence D up", Maker::Keyence, "D32", false, S::Moved, "D16", "D31"},
        {"Omron down", Maker::Omron, "15", true, S::Moved, "16", "31"},
        {"Omron up from 10", Maker::Omron, "10", false, S::Moved, "0", "15"},
        {"Omron up from 0 moves nothing", Maker::Omron, "0", false, S::Nothing, "", ""},
        {"Omron empty", Maker::Omron, "", true, S::Nothing, "", ""},
        {"no maker", Maker::None, "D100", true, S::Nothing, "", ""},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockMove move = BlockMoveRows(c.maker, c.reference, c.down);
        // A wrong status stops this case before its rows are read.
        ASSERT_EQ(move.status, c.status);
        // Only Moved results carry rows, numbered 1 to 16.
        if (c.status != S::Moved) continue;
        EXPECT_EQ(move.rows[1], c.first);
        EXPECT_EQ(move.rows[16], c.last);
    }
    // Rows follow one another by the letter's step.
    const BlockMove x = BlockMoveRows(Maker::Mitsubishi, "XF0", true);
    EXPECT_EQ(x.rows[2], "X110");
    const BlockMove k = BlockMoveRows(Maker::Keyence, "X150", true);
    EXPECT_EQ(k.rows[2], "X170");
}

}  // namespace

TEST(OutputRulesTest, RowTagsAndBitButtonNames) {
    struct Case {
        const char* text;
        int row;             // 0: no tag
        long long number;
        bool bitButton;
    };
    // A tag needs B or b, a row from 1 to 16, an underscore and at most nine digits, with no sign,
    // no space and nothing after; a bit-button name also needs a number from 1 to 16.
    const Case cases[] = {
        {"B3_1", 3, 1, true},          {"b16_16", 16, 16, true},   {"B1_0", 1, 0, false},
        {"B1_17", 1, 17, false},       {"B3_65535", 3, 65535, false}, {"B01_123456789", 1, 123456789, false},
        {"B0_1", 0, 0, false},         {"B17_1", 0, 0, false},     {"B123_1", 0, 0, false},
        {"B3_", 0, 0, false},          {"B_3", 0, 0, false},       {"B3_1234567890", 0, 0, false},
        {"B3_1x", 0, 0, false},        {"C3_1", 0, 0, false},      {"B3-1", 0, 0, false},
        {"", 0, 0, false},             {"B3_-1", 0, 0, false},     {" B3_1", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tag = ParseRowTag(c.text);
        // A row of 0 in the table marks text that must not parse as a tag.
        ASSERT_EQ(tag.has_value(), c.row != 0);
        if (tag) {
            EXPECT_EQ(tag->row, c.row);
            EXPECT_EQ(tag->number, c.number);
        }
        // The bit-button check runs on every text, whether or not it parsed as a tag.
        EXPECT_EQ(ParseBitButtonName(c.text).has_value(), c.bitButton);
    }
}
