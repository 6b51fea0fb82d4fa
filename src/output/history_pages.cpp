// History mode and the page keys: with history mode on, "↑↑" and "↓↓" step
// through the ten stored pages of sixteen row devices; with it off they move
// the rows one block of sixteen devices, after a confirmation.

#include "app/convert.h"
#include "grid/state_makers.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using C = MonitorState;

// Label colour while history mode is on; off, the label goes back to pink.
constexpr std::uint32_t kHistoryModeLabel = 0xFFFF0000;  // red

const QString kChooseAPlc = QStringLiteral("アドレス、PORT入力してPLCを選択してください。");
const QString kConnectPlc1 = QStringLiteral("PLC1 に接続してください。");
const QString kNotInHistoryMode = QStringLiteral("履歴モードではありません。実行しますか？");

}  // namespace

// Clears `Switch1` and every checked row switch from row 9 up, calling each click handler so the
// change takes effect as a click would. Switches that are already off are left alone, so their
// handlers do not run.
void TForm2::switchRowsBackToPlc1() {
    if (Switch1->isChecked()) {
        Switch1->setIsChecked(false);
        Switch1Click(Switch1);
    }
    for (int n = 9; n <= RowCount; ++n) {
        if (!RowSwitch[n] || !RowSwitch[n]->isChecked()) continue;
        RowSwitch[n]->setIsChecked(false);
        Switch9Click(RowSwitch[n]);
    }
}

// Turning history mode on moves a page of 0 to page 1 and disables `BUT` and `BDT`. Turning it off
// resets `PagingConfirmed`, so the next block move asks again.
void TForm2::SW21Switch(QObject*) {
    MonitorState& s = State();
    if (SW21->isChecked()) {
        LBR3->setTextColor(kHistoryModeLabel);
        if (s.CurrentPage == 0) {
            LBR3->setText(PageLabel(1));
            s.CurrentPage = 1;
        }
        RefreshPageMark();
        BUT->setEnabled(false);
        BDT->setEnabled(false);
        switchRowsBackToPlc1();
        // Runs after the rows are routed back, so the page stores them as they stand on PLC1.
        SaveRowsToPage();
    } else {
        s.PagingConfirmed = 0;
        LBR3->setTextColor(C::ColorPink);
        BUT->setEnabled(true);
        BDT->setEnabled(true);
        switchRowsBackToPlc1();
    }
}

void TForm2::pageKey(bool down) {
    MonitorState& s = State();
    // Monitoring stops and the picked bit is dropped before any check, so an early return below
    // leaves monitoring off.
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    s.SelectedBit.clear();
    OUTbit->clear();

    if (!s.plc1HasMaker()) {
        dialogs().showMessage(s.SetupMode == 1 ? kChooseAPlc : kConnectPlc1);
        return;
    }
    const bool historyMode = SW21->isChecked();
    // The confirmation is asked only while history mode is off, not yet confirmed and `PlcSwapped`
    // is 0; a No leaves the rows unmoved.
    if (!historyMode && s.PagingConfirmed == 0 && s.PlcSwapped == 0) {
        if (!dialogs().askYesNo(kNotInHistoryMode)) return;
        s.PagingConfirmed = 1;
    }
    switchRowsBackToPlc1();

    // A clean grid: every bit off, no row marked, and every row read anew.
    for (int r = 1; r <= RowCount; ++r) {
        for (int k = 1; k <= RowCount; ++k) ChangeFillColor(QStringLiteral("B%1_%2").arg(r).arg(k), OffColour(r), 0);
        ChangeFillColor(QStringLiteral("Panel%1").arg(r), C::ColorOrange, 0);
        ChangeFillColor(QStringLiteral("TD%1").arg(r), C::ColorWhite, 0);
        // Zeroing the last value makes each row be read as new.
        s.RowLastValue[r] = 0;
    }
    // Marks row 1 as the selected row, matching `SelectedRow` below.
    ChangeFillColor(QStringLiteral("Panel1"), C::ColorBlack, 0);
    s.SelectedRow = 1;
    s.PrevSelectedRow = 1;

    if (!historyMode) {
        // Moving down counts from the last row's device and moving up from the first's.
        const QString reference = down ? TDB[RowCount]->text() : TDB[1]->text();
        const BlockMove move = BlockMoveRows(morvek::grid::Plc1Maker(s), reference, down);
        // Any status other than `Moved` or `NotANumber` leaves the row devices unchanged.
        if (move.status == BlockMoveStatus::NotANumber)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(reference));
        if (move.status == BlockMoveStatus::Moved)
            for (int k = 1; k <= RowCount; ++k) TDB[k]->setText(move.rows[k]);
    } else if (const auto page = StepPage(s.CurrentPage, down)) {
        s.CurrentPage = *page;
        LBR3->setText(PageLabel(*page));
        RefreshPageMark();
        const RowTable<QString> rows = s.PageDevices[*page];
        for (int k = 1; k <= RowCount; ++k) TDB[k]->setText(rows[k]);
    }

    // In setup mode the first device field is opened for editing and monitoring is not resumed.
    if (s.SetupMode == 1) {
        TDB[1]->setFocus();
        TDB[1]->selectAll();
        return;
    }
    BOK->setFocus();
    // Monitoring comes back only when PLC1 has a maker and both the first and the last row name a
    // device.
    if (s.plc1HasMaker() && !RowDeviceOf(s, 1).isEmpty() && !RowDeviceOf(s, RowCount).isEmpty()) s.Monitoring = 1;
}

void TForm2::BPDClick(QObject*) { pageKey(true); }

void TForm2::BPUClick(QObject*) { pageKey(false); }

// Rotates the stored pages so the current one becomes page 1; nothing happens when it already is
// page 1.
void TForm2::LBR3DblClick(QObject*) {
    MonitorState& s = State();
    if (s.CurrentPage == 1) return;
    RotatePagesToFront(s.PageDevices, s.CurrentPage);
    s.CurrentPage = 1;
    LBR3->setText(PageLabel(1));
    RefreshPageMark();
}
