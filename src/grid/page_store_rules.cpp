/*
 * Table operations of the page store on plain row and page tables. The caller reads the grid into
 * GridRows. These functions decide what each page keeps, copy the page tables to and from the
 * maker's set, and pick that set from PLC1's maker flags.
 */
#include "grid/page_store_rules.h"

namespace morvek::grid {

namespace {

// Only rows 9..16 can be switched to PLC2; rows 1..8 always count as PLC1's, whatever onPlc2 holds
// for them.
bool IsRowOnPlc2Side(const GridRows& rows, int row) { return row > 8 && rows.onPlc2[row]; }

}  // namespace

bool IsPageNumber(int page) { return page >= 1 && page <= PageCount; }

QString PageEntryOfRow(const GridRows& rows, int row) {
    return IsRowOnPlc2Side(rows, row) ? rows.plc1RowDevice[row] : rows.fieldTexts[row];
}

PageTexts* MakerPageSet(MonitorState& state) {
    switch (MakerFromFlags(state.Plc1Mitsubishi == 1, state.Plc1Keyence == 1, state.Plc1Omron == 1)) {
    case Maker::Mitsubishi: return &state.PageSetMitsubishi;
    case Maker::Keyence: return &state.PageSetKeyence;
    case Maker::Omron: return &state.PageSetOmron;
    case Maker::None: break;
    }
    return nullptr;
}

void SaveRowsToPages(const GridRows& rows, bool historySwitchOn, int currentPage,
                     PageTexts& pageDevices, PageTexts* makerSet) {
    if (!historySwitchOn || !IsPageNumber(currentPage)) return;
    for (int row = 1; row <= RowCount; ++row) {
        const QString& text = rows.fieldTexts[row];
        // A suffix is resolved by the field's Enter handling; only addresses are kept.
        if (text.isEmpty() || text.contains(u'-') || text.contains(u'.')) continue;
        // Page 1 of the maker's set takes only rows on PLC1's side, and it takes the field text
        // itself rather than PageEntryOfRow.
        if (makerSet && !IsRowOnPlc2Side(rows, row)) (*makerSet)[1][row] = text;
        pageDevices[currentPage][row] = PageEntryOfRow(rows, row);
    }
}

void StorePagesIntoMakerSet(const GridRows& rows, int currentPage, PageTexts& pageDevices,
                            PageTexts* makerSet, RowTexts& savedRowDevices) {
    const bool pageShown = IsPageNumber(currentPage);
    if (pageShown) {
        for (int row = 1; row <= RowCount; ++row) {
            if (!rows.fieldTexts[row].isEmpty()) pageDevices[currentPage][row] = PageEntryOfRow(rows, row);
        }
    }
    if (!makerSet) return;
    *makerSet = pageDevices;
    // With no page shown, all pages are still copied, but savedRowDevices keeps what it held
    // before.
    if (pageShown) savedRowDevices = pageDevices[currentPage];
}

void LoadPagesFromMakerSet(const PageTexts* makerSet, PageTexts& pageDevices) {
    if (makerSet) pageDevices = *makerSet;
}

}  // namespace morvek::grid
