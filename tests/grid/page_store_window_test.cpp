// The row page store through the window: the device fields, the PLC2 row
// switches, the history switch and the current page decide what goes into
// the history pages and into the page set of PLC1's maker.

#include "grid_window_fixture.h"

namespace {

using morvek::grid::Maker;
using Pages = PageTable<QString>;
using Rows = RowTable<QString>;

// A recognisable text in every entry, so that any write shows.
Pages MarkedPages(const QString& mark) {
    Pages table;
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row)
            table[page][row] = QStringLiteral("%1%2.%3").arg(mark).arg(page).arg(row);
    return table;
}

Rows MarkedSavedRows() {
    Rows rows;
    for (int n = 1; n <= RowCount; ++n) rows[n] = QStringLiteral("s%1").arg(n);
    return rows;
}

QString MarkOf(Maker maker) {
    switch (maker) {
    case Maker::Mitsubishi: return "m";
    case Maker::Keyence: return "k";
    case Maker::Omron: return "o";
    case Maker::None: break;
    }
    return {};
}

class PageStoreTest : public GridWindowTest {
protected:
    void SetUp() override {
        GridWindowTest::SetUp();
        arrange(Maker::Mitsubishi, 3);
    }

    // Marked tables, the history switch on, and the rows:
    //   2 D100, 5 D100.3 (suffix not resolved yet), 6 D7-2,
    //   12 D500 switched to PLC2 with PLC1's device X100 kept aside,
    //   14 W1 on PLC1 (the device kept aside for it does not count);
    // every other row empty.
    void arrange(Maker plc1, int currentPage) {
        MonitorState& s = form->State();
        setPlc1Maker(plc1);
        s.CurrentPage = currentPage;
        s.PageDevices = MarkedPages("p");
        for (Maker m : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron}) *setOf(m) = MarkedPages(MarkOf(m));
        s.SavedRowDevices = MarkedSavedRows();
        form->SW21->setIsChecked(true);
        for (int n = 1; n <= RowCount; ++n) {
            form->TDB[n]->clear();
            if (form->RowSwitch[n]) form->RowSwitch[n]->setIsChecked(false);
            s.Plc1RowDevice[n].clear();
        }
        form->TDB[2]->setText("D100");
        form->TDB[5]->setText("D100.3");
        form->TDB[6]->setText("D7-2");
        form->TDB[12]->setText("D500");
        form->RowSwitch[12]->setIsChecked(true);
        s.Plc1RowDevice[12] = "X100";
        form->TDB[14]->setText("W1");
        s.Plc1RowDevice[14] = "W99";
    }

    Pages* setOf(Maker maker) {
        MonitorState& s = form->State();
        switch (maker) {
        case Maker::Mitsubishi: return &s.PageSetMitsubishi;
        case Maker::Keyence: return &s.PageSetKeyence;
        case Maker::Omron: return &s.PageSetOmron;
        case Maker::None: break;
        }
        return nullptr;
    }

    void expectSetsUnchangedBut(Maker changed) {
        for (Maker m : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron}) {
            if (m == changed) continue;
            EXPECT_EQ(*setOf(m), MarkedPages(MarkOf(m))) << MakerName(m);
        }
    }
};

TEST_F(PageStoreTest, SaveWritesNothingWithoutHistoryOrPage) {
    for (auto [historyOn, page] : {std::pair{false, 3}, {true, 0}, {true, 11}}) {
        SCOPED_TRACE(QStringLiteral("history %1 page %2").arg(historyOn).arg(page).toStdString());
        arrange(Maker::Mitsubishi, page);
        form->SW21->setIsChecked(historyOn);
        form->SaveRowsToPage();
        EXPECT_EQ(form->State().PageDevices, MarkedPages("p"));
        expectSetsUnchangedBut(Maker::None);
    }
}

TEST_F(PageStoreTest, SaveWritesTheCurrentPageAndPageOneOfTheMakersSet) {
    for (Maker maker : {Maker::Mitsubishi, Maker::Keyence, Maker::Omron, Maker::None}) {
        SCOPED_TRACE(MakerName(maker));
        arrange(maker, 3);
        form->SaveRowsToPage();

        // Rows with a suffix (5, 6) and empty rows are skipped.
        Pages expectedPages = MarkedPages("p");
        expectedPages[3][2] = "D100";
        expectedPages[3][12] = "X100";
        expectedPages[3][14] = "W1";
        EXPECT_EQ(form->State().PageDevices, expectedPages);

        // Rows on PLC1's side go into page 1 of the set, whatever the current
        // page; row 12, switched to PLC2, does not.
        if (Pages* set = setOf(maker)) {
            Pages expectedSet = MarkedPages(MarkOf(maker));
            expectedSet[1][2] = "D100";
            expectedSet[1][14] = "W1";
            EXPECT_EQ(*set, expectedSet);
        }
        expectSetsUnchangedBut(maker);
    }
}

TEST_F(PageStoreTest, StoreKeepsSuffixesCopiesAllPagesAndSavesTheRows) {
    arrange(Maker::Keyence, 3);
    form->SW21->setIsChecked(false);  // not looked at
    form->StorePagesForMaker();

    Pages expected = MarkedPages("p");
    expected[3][2] = "D100";
    expected[3][5] = "D100.3";
    expected[3][6] = "D7-2";
    expected[3][12] = "X100";
    expected[3][14] = "W1";
    const MonitorState& s = form->State();
    EXPECT_EQ(s.PageDevices, expected);
    EXPECT_EQ(s.PageSetKeyence, expected);
    // The whole current page, also where a field is empty.
    EXPECT_EQ(s.SavedRowDevices, expected[3]);
    expectSetsUnchangedBut(Maker::Keyence);
}

TEST_F(PageStoreTest, StoreWithoutPageOrMaker) {
    // No page: the pages stay, yet all ten go into the maker's set.
    arrange(Maker::Omron, 0);
    form->StorePagesForMaker();
    EXPECT_EQ(form->State().PageDevices, MarkedPages("p"));
    EXPECT_EQ(form->State().PageSetOmron, MarkedPages("p"));
    EXPECT_EQ(form->State().SavedRowDevices, MarkedSavedRows());
    expectSetsUnchangedBut(Maker::Omron);

    // No maker: only the current page is written.
    arrange(Maker::None, 10);
    form->StorePagesForMaker();
    EXPECT_EQ(form->State().PageDevices[10][5], "D100.3");
    EXPECT_EQ(form->State().PageDevices[10][12], "X100");
    EXPECT_EQ(form->State().PageDevices[9], MarkedPages("p")[9]);
    EXPECT_EQ(form->State().SavedRowDevices, MarkedSavedRows());
    expectSetsUnchangedBut(Maker::None);
}

TEST_F(PageStoreTest, LoadShowsTheSavedRowsAndTakesTheMakersPages) {
    for (auto [maker, page] : {std::pair{Maker::Mitsubishi, 2}, {Maker::Omron, 0}, {Maker::None, 4}}) {
        SCOPED_TRACE(MakerName(maker));
        arrange(maker, page);
        form->TDB[7]->setText("D7");
        form->State().SavedRowDevices[7].clear();
        form->LoadPagesForMaker();

        const MonitorState& s = form->State();
        EXPECT_EQ(s.PageDevices, maker == Maker::None ? MarkedPages("p") : MarkedPages(MarkOf(maker)));
        for (int n = 1; n <= RowCount; ++n) {
            // An empty saved row empties its field (and the row's device).
            const QString expected = n == 7 ? QString() : QStringLiteral("s%1").arg(n);
            EXPECT_EQ(form->TDB[n]->text(), expected) << n;
            EXPECT_EQ(rowDevice(n), expected) << n;
        }
        expectSetsUnchangedBut(Maker::None);
    }
}

}  // namespace
