#pragma once

// The page store of row addresses as table operations on the monitor state's
// own tables: the window reads its device fields and row switches into
// GridRows, passes the page tables of the record, and shows what comes back.
// Window thread only (the page tables are not shared with the poll thread).

#include "app/monitor_state.h"
#include "grid/device_address.h"

#include <QString>

namespace morvek::grid {

// Sixteen row texts, [row 1..16] (index 0 unused).
using RowTexts = RowTable<QString>;
// Ten pages of sixteen rows, [page 1..10][row 1..16].
using PageTexts = PageTable<QString>;

// Pages are numbered 1..10; any other current page (0 before the history
// pages were first used) means that no page is shown and none is written.
bool IsPageNumber(int page);

// What the page store reads of the grid.
struct GridRows {
    RowTexts fieldTexts;        // texts of TDB1..TDB16
    RowTable<bool> onPlc2{};    // Switch9..Switch16 on; rows 1..8 are ignored
    RowTexts plc1RowDevice;     // PLC1's device of a row while it shows PLC2
};

// The address a page keeps for row 1..16. Pages hold PLC1's addresses only,
// so a row switched to PLC2 contributes the PLC1 device it keeps aside.
QString PageEntryOfRow(const GridRows& rows, int row);

// The page set of PLC1's maker (the first set flag of Mitsubishi, Keyence,
// Omron); null with no maker.
PageTexts* MakerPageSet(MonitorState& state);

// Saves the rows after an edit, while the history switch is on: every row
// that holds an address without a suffix goes into the current page, and a
// row on PLC1's side also into page 1 of the maker's set (the page that a
// disconnection stores and a connection fills from).
void SaveRowsToPages(const GridRows& rows, bool historySwitchOn, int currentPage,
                     PageTexts& pageDevices, PageTexts* makerSet);

// Before a PLC switch: stores the rows into the current page (suffixes
// included), copies all pages into the maker's set and keeps the current
// page's rows in `savedRowDevices`.
void StorePagesIntoMakerSet(const GridRows& rows, int currentPage, PageTexts& pageDevices,
                            PageTexts* makerSet, RowTexts& savedRowDevices);

// After a PLC switch: the maker's set becomes the current pages. The rows
// shown afterwards are the ones kept across the switch, which the caller
// puts into its fields.
void LoadPagesFromMakerSet(const PageTexts* makerSet, PageTexts& pageDevices);

}  // namespace morvek::grid
