// Picking a bit with its button: the first click selects it (pink when off,
// yellow when on) and pauses polling while the operator decides; a click on
// another bit moves the pick; a second click on the same bit deselects it.

#include "app/convert.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using C = MonitorState;

QString panelName(int row) { return QStringLiteral("Panel%1").arg(row); }

// Releases a selected bit: a pink one goes back to its off colour, a yellow
// one to cyan (only the call matching its colour acts).
void releaseBit(TForm2& form, const QString& name, int row) {
    form.ChangeFillColor(name, OffColour(row), C::ColorPink);
    form.ChangeFillColor(name, C::ColorCyan, C::ColorYellow);
}

// Undoes the value field's preview of an ENT whose row has not been read back
// yet: the bit it added ("RD") or removed ("YE") is taken back.
void revertPreview(TForm2& form, int row, int baseValue, int bit, const QString& colour) {
    MonitorState& s = form.State();
    if (s.RowValuePending[row] != 1) return;
    const int weight = BitWeight(bit);
    const int reverted = colour == QStringLiteral("RD") ? baseValue - weight
                         : colour == QStringLiteral("YE") ? baseValue + weight
                                                          : baseValue;
    form.TD[row]->setText(QString::number(reverted));
    s.RowValuePending[row] = 0;
}

}  // namespace

void TForm2::ButtonClick(QObject* Sender) {
    MonitorState& s = State();
    if (!Sender) return;
    const QString name = Sender->objectName();
    const auto picked = ParseBitButtonName(name);
    auto* button = find<StyledButton>(name);
    if (!picked || !button) return;
    // Watching only: the bits show states and take no pick.
    if (s.MonitorOnly == 1) return;
    for (int n = 1; n <= RowCount; ++n)
        if (RowDeviceOf(s, n).isEmpty()) return;
    if (!s.plc1HasMaker()) return;

    const int r = picked->row;
    const int b = static_cast<int>(picked->number);
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    s.SelectedBit = name;
    s.OutputArmed = 1;
    s.SelectedRowValue = StrToInt(RowValueOf(s, r));
    s.SelectedRow = r;
    BOK->setFocus();

    const bool otherBit = s.SelectedBit != s.PrevSelectedBit;
    if (s.PrevSelectedRow != 0 && otherBit) ChangeFillColor(panelName(s.PrevSelectedRow), C::ColorOrange, 0);
    s.PrevSelectedRow = r;
    for (int n = 1; n <= RowCount; ++n) s.RowPicked[n] = n == r ? 1 : 0;

    if (otherBit) {
        if (const auto previous = ParseBitButtonName(s.PrevSelectedBit)) {
            const int q = previous->row;
            releaseBit(*this, s.PrevSelectedBit, q);
            ChangeFillColor(panelName(q), C::ColorOrange, 0);
            s.PrevSelectedBit.clear();
            revertPreview(*this, q, StrToInt(RowValueOf(s, q)), static_cast<int>(previous->number), s.PrevBitColour);
            s.SelectedRowValue = StrToInt(RowValueOf(s, r));
        }
        s.PrevSelectedBit.clear();
        ChangeFillColor(panelName(r), C::ColorBlack, 0);

        // Selecting recolours through the conditional path, which also names
        // the bit in OUTbit and sets the selection's colour mode.
        const std::uint32_t fill = button->fill();
        if (fill == C::ColorGrey || fill == C::ColorWhite) ChangeFillColor(name, C::ColorPink, fill);
        else if (fill == C::ColorCyan || fill == C::ColorBlue) ChangeFillColor(name, C::ColorYellow, fill);

        SetRowValue(s, r, TD[r]->text());
        {
            std::lock_guard guard(s.lock);
            s.RowDevice[r] = TDB[r]->text();
        }
        s.PrevBitColour = s.SelectedBitColour;
        s.PrevSelectedBit = s.SelectedBit;
        return;
    }

    // The same bit again: the pick ends and nothing stays armed, so a later
    // ENT cannot write the row's whole word from the value shown.
    revertPreview(*this, r, s.SelectedRowValue, b, s.SelectedBitColour);
    s.RowPicked[r] = 0;
    s.OutputArmed = 0;
    releaseBit(*this, name, r);
    OUTbit->clear();
    s.SelectedBit.clear();
    s.PrevSelectedBit.clear();
    s.Monitoring = 1;
}
