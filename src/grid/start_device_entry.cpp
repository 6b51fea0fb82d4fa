// The start-device field TDB0: Enter fills the sixteen rows with consecutive
// words from the device typed there; and the X/Y swap of the field being
// edited.

#include "app/convert.h"
#include "grid/entry_rules.h"
#include "grid/grid_names.h"
#include "grid/state_makers.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;
using C = MonitorState;

// Never returns, so the NotANumber case below needs no break, and a text the frame check refuses
// stops the fill before any row has changed.
[[noreturn]] void ConversionFailed(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// X becomes Y and Y becomes X; the caret goes to the end.
void SwapXY(StyledEdit* field) {
    QString text = field->text();
    if (text.isEmpty()) return;
    // Only the leading letter is swapped: "X10" becomes "Y10" and "Y10" becomes "X10". A text
    // starting with any other character keeps its text, but its caret still goes to the end.
    if (text.front() == u'X') text[0] = u'Y';
    else if (text.front() == u'Y') text[0] = u'X';
    if (text != field->text()) field->setText(text);
    field->setCursorPosition(static_cast<int>(text.size()));
}

}  // namespace

void TForm2::TDB0Enter(QObject*) {
    MonitorState& s = State();
    BXY->setEnabled(true);
    // Entering drops a picked bit the same way a row selection does: a pink button goes back to
    // its row's off colour and a cyan one goes back to yellow.
    if (!s.SelectedBit.isEmpty()) {
        if (const auto picked = ParseBitButtonName(s.SelectedBit)) {
            ChangeFillColor(s.SelectedBit, OffColour(picked->row), C::ColorPink);
            ChangeFillColor(s.SelectedBit, C::ColorCyan, C::ColorYellow);
        }
        s.SelectedBit.clear();
    }
    // An empty text is not remembered, so leaving the field restores the last device that was not
    // empty.
    if (!TDB0->text().isEmpty()) s.Tdb0TextOnEnter = TDB0->text();
}

void TForm2::TDB0Exit(QObject*) {
    MonitorState& s = State();
    s.EditingTDB0 = 0;
    BXY->setEnabled(false);
    s.FocusedField.clear();
    KEYP->hide();
    const QString text = TDB0->text();
    const bool loneLetter = IsIncompleteDeviceText(text, Plc1Maker(s));
    // An empty field or a lone letter gets back the text remembered on entering.
    if (text.isEmpty() || loneLetter) TDB0->setText(s.Tdb0TextOnEnter);
}

void TForm2::TDB0Click(QObject*) {
    State().Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    ShowKeypadForField(TDB0, State().EditingTDB0);
}

void TForm2::TDB0KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    // FillRowsFromStartDevice can throw, and then the focus and button changes below are skipped.
    if (Key != vk::Return) return;
    FillRowsFromStartDevice();
    MonitorState& s = State();
    BOK->setFocus();
    BPU->setEnabled(true);
    BPD->setEnabled(true);
    bool bothEnds = false;
    {
        std::lock_guard guard(s.lock);
        bothEnds = !s.RowDevice[1].isEmpty() && !s.RowDevice[RowCount].isEmpty();
    }
    // Monitoring resumes only when PLC1 has a maker, the form is neither offline nor in setup, and
    // both the first and last rows hold a device.
    if (s.plc1HasMaker() && s.OfflineMode == 0 && s.SetupMode == 0 && bothEnds) s.Monitoring = 1;
}

void TForm2::FillRowsFromStartDevice() {
    MonitorState& s = State();
    const Maker plc1 = Plc1Maker(s);
    // For an MC maker the start device is uppercased in the field itself, so the rows are filled
    // from the text shown.
    if (IsMcMaker(plc1)) TDB0->setText(TDB0->text().toUpper());
    // On Ok, fill.texts holds one device text for each row, starting with the device typed here.
    const FillResult fill = FillAddresses(TDB0->text(), plc1, RowCount);
    switch (fill.status) {
    case AddressParse::NoAddress:
        return;
    case AddressParse::UnknownLetter:
        TDB0->clear();
        return;
    case AddressParse::NotANumber:
        ConversionFailed(TDB0->text());
    case AddressParse::Ok:
        break;
    }
    // Sixteen words that a frame can carry, or no row changes at all.
    for (const QString& text : fill.texts)
        if (!FrameCarriesDevice(text, plc1)) ConversionFailed(text);
    for (int i = 1; i <= RowCount; ++i) {
        const QString& text = fill.texts[i - 1];
        const QString before = TDB[i]->text();
        TDB[i]->setText(text);
        // The start device always fills the PLC1 device of each row, whichever PLC the row is on.
        s.Plc1RowDevice[i] = text;
        {
            std::lock_guard guard(s.lock);
            s.RowDevice[i] = text;
        }
        // Only rows whose device part really changed are marked unread and lose their queued
        // outputs.
        markDeviceChange(i, before, text);
    }
    SaveRowsToPage();
}

void TForm2::BXYClick(QObject*) {
    // While TDB0 has the focus and holds text, it takes the swap; otherwise the selected row's
    // device field does.
    if (TDB0->hasFocus() && !TDB0->text().isEmpty()) {
        SwapXY(TDB0);
        return;
    }
    const int row = State().SelectedRow;
    if (row >= 1 && row <= RowCount) SwapXY(TDB[row]);
}
