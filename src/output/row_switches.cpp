// The switches that route rows 9..16 to the second PLC: Switch9..Switch16 one
// row each, Switch1 all eight at once. A row keeps a device text for each PLC
// and shows the one of the PLC it is routed to.

#include "output/output_state.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

constexpr int kFirstSwitchedRow = 9;

std::uint32_t offColour(int row) { return row % 2 == 1 ? C::ColorGrey : C::ColorWhite; }

// Captions of a row's bit buttons for the maker of the PLC the row is on:
// MC makers count bits in hexadecimal, Omron in decimal. Without a maker the
// captions stay as they are.
void captionRowForMaker(TForm2& form, int row, bool mcMaker, bool omron) {
    if (!mcMaker && !omron) return;
    for (int k = 1; k <= RowCount; ++k) {
        form.BitButton[row][k]->setText(mcMaker ? QString::number(k - 1, 16).toUpper() : QString::number(k - 1));
    }
}

// Stops polling and drops a pick of a bit that is off: the grid is about to
// be repainted, so the pick would no longer show.
void beginRowSwitch(TForm2& form) {
    MonitorState& s = form.State();
    form.ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    s.Monitoring = 0;

    const auto pick = morvek::output::PickOf(s);
    if (!pick || !pick->switchOn) return;
    const int row = pick->row;
    form.ChangeFillColor(s.SelectedBit, offColour(row), C::ColorPink);
    s.SelectedBit.clear();
    s.SelectedBitColumn = 0;
    s.SelectedRow = row;
    s.PrevSelectedRow = row;
    form.OUTbit->clear();
}

// Routes a row to PLC1 or PLC2. The device text of the PLC the row leaves is
// kept for its return. Switched back to PLC1, a row shows PLC1's text again;
// with `always` even when it was not on PLC2 (the single-row switch), without
// it such a row is left as it is (the all-rows switch).
void routeRow(TForm2& form, int row, bool toPlc2, bool always) {
    MonitorState& s = form.State();
    StyledEdit* device = form.TDB[row];
    if (toPlc2) {
        if (s.RowOnPlc2[row] == 0) {
            s.Plc1RowDevice[row] = device->text();
            // A row with no device of PLC2's own keeps the one it showed, read now from PLC2.
            if (!s.Plc2RowDevice[row].isEmpty()) device->setText(s.Plc2RowDevice[row]);
        }
        s.RowOnPlc2[row] = 1;
        captionRowForMaker(form, row, s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1, s.Plc2Omron == 1);
    } else {
        const bool wasOnPlc2 = s.RowOnPlc2[row] == 1;
        if (wasOnPlc2) s.Plc2RowDevice[row] = device->text();
        if (wasOnPlc2 || always) device->setText(s.Plc1RowDevice[row]);
        s.RowOnPlc2[row] = 0;
        captionRowForMaker(form, row, s.Plc1Mitsubishi == 1 || s.Plc1Keyence == 1, s.Plc1Omron == 1);
    }
}

// The grid after a routing change: every bit off, every value 0 until read
// anew, the row just switched on selected, and polling resumed.
void finishRowSwitch(TForm2& form, bool switchedOn, int row) {
    MonitorState& s = form.State();
    for (int r = 1; r <= RowCount; ++r) {
        for (int k = 1; k <= RowCount; ++k) {
            form.ChangeFillColor(QStringLiteral("B%1_%2").arg(r).arg(k), offColour(r), 0);
        }
    }
    for (int r = 1; r <= RowCount; ++r) form.TD[r]->setText(QStringLiteral("0"));
    s.SelectedBit.clear();
    form.OUTbit->clear();
    if (switchedOn) {
        form.ChangeFillColor(QStringLiteral("Panel%1").arg(s.PrevSelectedRow.load()), C::ColorOrange, 0);
        form.ChangeFillColor(QStringLiteral("Panel%1").arg(row), C::ColorBlack, 0);
        s.SelectedRow = row;
        s.PrevSelectedRow = row;
    }
    s.Monitoring = 1;
}

}  // namespace

void TForm2::Switch9Click(QObject* Sender) {
    auto* rowSwitch = qobject_cast<OnOffSwitch*>(Sender);
    if (!rowSwitch) return;
    const QString name = rowSwitch->objectName();
    const qsizetype h = name.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    bool ok = false;
    const int row = h < 0 ? 0 : name.mid(h + 1).toInt(&ok);
    if (!ok || row < kFirstSwitchedRow || row > RowCount) return;

    beginRowSwitch(*this);
    const bool on = rowSwitch->isChecked();
    routeRow(*this, row, on, true);
    finishRowSwitch(*this, on, row);
    RefreshRouteButtons();
}

void TForm2::Switch1Click(QObject*) {
    beginRowSwitch(*this);
    const bool on = Switch1->isChecked();
    for (int row = kFirstSwitchedRow; row <= RowCount; ++row) {
        routeRow(*this, row, on, false);
        ChangeFillColor(QStringLiteral("TD%1").arg(row), C::ColorWhite, 0);
        RowSwitch[row]->setIsChecked(on);
    }
    SaveRowsToPage();
    finishRowSwitch(*this, on, kFirstSwitchedRow);
    RefreshRouteButtons();
}

void TForm2::RouteButtonClick(QObject* Sender) {
    for (int row = kFirstSwitchedRow; row <= RowCount; ++row) {
        if (Sender != RouteButton[row]) continue;
        OnOffSwitch* rowSwitch = RowSwitch[row];
        if (!rowSwitch->isEnabled()) return;
        rowSwitch->setIsChecked(!rowSwitch->isChecked());
        Switch9Click(rowSwitch);
        OperatorRouted();
        return;
    }
}

void TForm2::OperatorRouted() {
    MonitorState& s = State();
    for (int row = kFirstSwitchedRow; row <= RowCount; ++row) s.RowRoutedByOperator[row] = s.RowOnPlc2[row].load();
}

void TForm2::RefreshRouteButtons() {
    MonitorState& s = State();
    const bool plc2Maker = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;
    for (int row = kFirstSwitchedRow; row <= RowCount; ++row) {
        StyledButton* b = RouteButton[row];
        const bool second = morvek::output::RowOnSecondPlc(s, row);
        b->setText(second ? QStringLiteral("2") : QStringLiteral("1"));
        b->setTextColor(second ? C::ColorRed : C::ColorBlack);
        b->setFill(s.RowOnPlc2[row] == 1 ? C::ColorCyan : C::ColorGrey);
        b->setEnabled(RowSwitch[row]->isEnabled());
        b->setVisible(plc2Maker || s.RowOnPlc2[row] == 1);
    }
}

void TForm2::EnableRowRouting(bool on) {
    Switch1->setEnabled(on);
    for (int row = kFirstSwitchedRow; row <= RowCount; ++row) RowSwitch[row]->setEnabled(on);
    RefreshRouteButtons();
}
