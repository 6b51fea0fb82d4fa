// Picking a bit with its button: the first click selects it (pink when off,
// yellow when on) and pauses polling while the operator decides; a click on
// another bit moves the pick; a second click on the same bit deselects it.

#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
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

}  // namespace

void TForm2::releasePick() {
    MonitorState& s = State();
    const auto picked = ParseBitButtonName(s.SelectedBit);
    if (picked) releaseBit(*this, s.SelectedBit, picked->row);
    s.SelectedBit.clear();
    s.SelectedBitColumn = 0;
    OUTbit->clear();
}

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
    if (!s.plc1HasMaker()) {
        if (linkPolled(2)) dialogs().showMessage(kNoOutputWithoutPlc1);
        return;
    }

    const int r = picked->row;
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    const QString previousName = s.SelectedBit;
    s.SelectedBit = name;
    s.SelectedRow = r;
    BOK->setFocus();

    const bool otherBit = name != previousName;
    if (s.PrevSelectedRow != 0 && otherBit) ChangeFillColor(panelName(s.PrevSelectedRow), C::ColorOrange, 0);
    s.PrevSelectedRow = r;

    if (otherBit) {
        if (const auto previous = ParseBitButtonName(previousName)) {
            const int q = previous->row;
            releaseBit(*this, previousName, q);
            ChangeFillColor(panelName(q), C::ColorOrange, 0);
        }
        ChangeFillColor(panelName(r), C::ColorBlack, 0);

        // Selecting recolours through the conditional path, which also names
        // the bit in OUTbit: pink for a bit that is off (ENT switches it on),
        // yellow for one that is on.
        const std::uint32_t fill = button->fill();
        if (fill == C::ColorGrey || fill == C::ColorWhite) ChangeFillColor(name, C::ColorPink, fill);
        else if (fill == C::ColorCyan || fill == C::ColorBlue) ChangeFillColor(name, C::ColorYellow, fill);

        SetRowValue(s, r, TD[r]->text());
        {
            std::lock_guard guard(s.lock);
            s.RowDevice[r] = TDB[r]->text();
        }
        return;
    }

    // The same bit again: the pick ends. An output ENT has already sent goes
    // on: its preview and history line stay until the read-back shows the
    // PLC's word, and CR can undo it.
    releaseBit(*this, name, r);
    OUTbit->clear();
    s.SelectedBit.clear();
    s.Monitoring = 1;
}
