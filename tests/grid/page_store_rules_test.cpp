/*
 * Tests for the page store rules: which text of a row is stored, how a save or a store writes the
 * history pages and PLC1's maker set, how a load reads them back, and which set belongs to PLC1's
 * maker. Both tables start with a marked text such as "p3.12" in every entry and are compared
 * against copies taken before the call. An entry a rule should skip therefore keeps its mark, and
 * any stray write shows up as a changed entry.
 */
#include "grid/page_store_rules.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace morvek::grid {
namespace {

// Tables with a recognisable text in every entry, so that any write shows.
PageTexts MarkedTable(const QString& mark) {
    PageTexts table;
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row)
            table[page][row] = QStringLiteral("%1%2.%3").arg(mark).arg(page).arg(row);
    return table;
}

class PageStore : public ::testing::Test {
protected:
    // Row 12 is switched to PLC2, so its stored entry is X100, the device kept for PLC1. Row 3 is
    // flagged too, but rows 1..8 ignore the flag and keep X20. Row 14 is on PLC1, so W99 is
    // ignored and W1 is stored.
    PageStore() {
        rows.fieldTexts[2] = QStringLiteral("D100");
        rows.fieldTexts[5] = QStringLiteral("D100.3");      // suffix not resolved yet
        rows.fieldTexts[6] = QStringLiteral("D7-2");
        rows.fieldTexts[12] = QStringLiteral("D500");       // row 12 shows PLC2
        rows.onPlc2[12] = true;
        rows.plc1RowDevice[12] = QStringLiteral("X100");
        rows.fieldTexts[14] = QStringLiteral("W1");         // row 14 on PLC1 despite a kept device
        rows.plc1RowDevice[14] = QStringLiteral("W99");
        rows.fieldTexts[3] = QStringLiteral("X20");         // row 3: a row 1..8 ignores its switch
        rows.onPlc2[3] = true;
        rows.plc1RowDevice[3] = QStringLiteral("Y0");
    }

    GridRows rows;
    PageTexts pages = MarkedTable(QStringLiteral("p"));
    PageTexts makerSet = MarkedTable(QStringLiteral("m"));
    const PageTexts pagesBefore = pages;
    const PageTexts makerSetBefore = makerSet;
};

TEST_F(PageStore, EntryOfARowIsItsPlc1Device) {
    EXPECT_EQ(PageEntryOfRow(rows, 2), "D100");
    EXPECT_EQ(PageEntryOfRow(rows, 3), "X20");
    EXPECT_EQ(PageEntryOfRow(rows, 12), "X100");
    EXPECT_EQ(PageEntryOfRow(rows, 14), "W1");
}

// The save writes page 3 for rows 2, 3, 12 and 14. Rows 5 and 6 (suffixes) keep their marks, as do
// the empty rows.
TEST_F(PageStore, SaveWritesTheCurrentPageAndPageOneOfTheMakersSet) {
    SaveRowsToPages(rows, true, 3, pages, &makerSet);

    PageTexts expectedPages = pagesBefore;
    expectedPages[3][2] = "D100";
    expectedPages[3][3] = "X20";
    expectedPages[3][12] = "X100";
    expectedPages[3][14] = "W1";
    EXPECT_EQ(pages, expectedPages);

    // Only rows on PLC1's side reach the maker's set, and only its page 1.
    PageTexts expectedSet = makerSetBefore;
    expectedSet[1][2] = "D100";
    expectedSet[1][3] = "X20";
    expectedSet[1][14] = "W1";
    EXPECT_EQ(makerSet, expectedSet);
}

// A save needs history on and a page in 1..10. Page 0, 11 or -1 writes nothing, as does history
// off on a valid page.
TEST_F(PageStore, SaveWritesNothingWithoutHistoryOrPage) {
    for (auto [historyOn, page] : {std::pair{false, 3}, {true, 0}, {true, 11}, {true, -1}}) {
        SaveRowsToPages(rows, historyOn, page, pages, &makerSet);
        EXPECT_EQ(pages, pagesBefore) << historyOn << " " << page;
        EXPECT_EQ(makerSet, makerSetBefore) << historyOn << " " << page;
    }
}

// A null maker set is allowed; the current page is still written.
TEST_F(PageStore, SaveWithoutMakerWritesOnlyThePage) {
    SaveRowsToPages(rows, true, 10, pages, nullptr);
    EXPECT_EQ(pages[10][2], "D100");
    EXPECT_EQ(pages[10][12], "X100");
}

// A store keeps suffixed texts and then copies the whole page table into the maker set, so both
// tables match. Saved row 1 ends as "p3.1": row 1's empty field leaves that page entry unwritten,
// and the saved rows copy the page.
TEST_F(PageStore, StoreKeepsSuffixesCopiesAllPagesAndSavesTheRows) {
    RowTexts saved;
    saved[1] = QStringLiteral("old");
    StorePagesIntoMakerSet(rows, 3, pages, &makerSet, saved);

    PageTexts expectedPages = pagesBefore;
    expectedPages[3][2] = "D100";
    expectedPages[3][3] = "X20";
    expectedPages[3][5] = "D100.3";
    expectedPages[3][6] = "D7-2";
    expectedPages[3][12] = "X100";
    expectedPages[3][14] = "W1";
    EXPECT_EQ(pages, expectedPages);
    EXPECT_EQ(makerSet, expectedPages);
    // The saved rows are the whole current page, also where a field was empty.
    EXPECT_EQ(saved, expectedPages[3]);
}

// Page 0 writes no page and leaves the saved rows alone, yet the whole page table is still copied
// into the maker set.
TEST_F(PageStore, StoreWithoutPageStillCopiesThePagesIntoTheMakersSet) {
    RowTexts saved;
    saved[7] = QStringLiteral("kept");
    const RowTexts savedBefore = saved;
    StorePagesIntoMakerSet(rows, 0, pages, &makerSet, saved);
    EXPECT_EQ(pages, pagesBefore);
    EXPECT_EQ(makerSet, pagesBefore);
    EXPECT_EQ(saved, savedBefore);
}

// With no maker set, the page is written but the saved rows stay empty.
TEST_F(PageStore, StoreWithoutMakerWritesOnlyThePage) {
    RowTexts saved;
    StorePagesIntoMakerSet(rows, 2, pages, nullptr, saved);
    EXPECT_EQ(pages[2][5], "D100.3");
    EXPECT_EQ(saved, RowTexts{});
}

// A load with no set leaves the pages as they are; with a set, the pages become a copy of it.
TEST_F(PageStore, LoadTakesTheMakersPagesOrKeepsThePagesWithoutMaker) {
    LoadPagesFromMakerSet(nullptr, pages);
    EXPECT_EQ(pages, pagesBefore);
    LoadPagesFromMakerSet(&makerSet, pages);
    EXPECT_EQ(pages, makerSetBefore);
}

// The set is that of PLC1's first set flag, in the order Mitsubishi, Keyence, Omron, with PLC2's
// flags ignored; no flag gives null. Page numbers run 1..10.
TEST(PageStoreRules, MakerSetIsThatOfPlc1sFirstSetMakerFlag) {
    struct Case {
        int mitsubishi, keyence, omron;
        // A member pointer lets each case name its set before the state it belongs to exists.
        PageTexts MonitorState::*expected;  // null: no set
    };
    const Case cases[] = {
        {1, 0, 0, &MonitorState::PageSetMitsubishi},
        {0, 1, 0, &MonitorState::PageSetKeyence},
        {0, 0, 1, &MonitorState::PageSetOmron},
        {0, 1, 1, &MonitorState::PageSetKeyence},
        {1, 1, 1, &MonitorState::PageSetMitsubishi},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        MonitorState state;
        state.Plc1Mitsubishi = c.mitsubishi;
        state.Plc1Keyence = c.keyence;
        state.Plc1Omron = c.omron;
        // PLC2's maker never chooses the set.
        state.Plc2Omron = 1;
        PageTexts* expected = c.expected ? &(state.*c.expected) : nullptr;
        EXPECT_EQ(MakerPageSet(state), expected) << c.mitsubishi << c.keyence << c.omron;
    }
    EXPECT_FALSE(IsPageNumber(0));
    EXPECT_TRUE(IsPageNumber(1));
    EXPECT_TRUE(IsPageNumber(10));
    EXPECT_FALSE(IsPageNumber(11));
}

}  // namespace
}  // namespace morvek::grid
