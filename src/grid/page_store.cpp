// The row page store on the window: the rows' addresses go into the history
// pages and the page set of PLC1's maker, and come back from them around a
// PLC switch.

#include "grid/page_store_rules.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;

// The device fields, which of rows 9..16 are switched to PLC2, and the PLC1
// devices those rows keep aside.
GridRows ReadGridRows(TForm2& form) {
    GridRows rows;
    for (int n = 1; n <= RowCount; ++n) {
        rows.fieldTexts[n] = form.TDB[n]->text();
        rows.onPlc2[n] = form.RowSwitch[n] && form.RowSwitch[n]->isChecked();
    }
    rows.plc1RowDevice = form.State().Plc1RowDevice;
    return rows;
}

}  // namespace

void TForm2::SaveRowsToPage() {
    MonitorState& s = State();
    SaveRowsToPages(ReadGridRows(*this), SW21->isChecked(), s.CurrentPage, s.PageDevices,
                    MakerPageSet(s));
}

void TForm2::StorePagesForMaker() {
    MonitorState& s = State();
    StorePagesIntoMakerSet(ReadGridRows(*this), s.CurrentPage, s.PageDevices, MakerPageSet(s),
                           s.SavedRowDevices);
}

void TForm2::LoadPagesForMaker() {
    MonitorState& s = State();
    LoadPagesFromMakerSet(MakerPageSet(s), s.PageDevices);
    // Each field's change handler makes it the row's device.
    const RowTexts shown = s.SavedRowDevices;
    for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(shown[n]);
}
