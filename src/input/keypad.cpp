// The on-screen keypad KEYP: every key edits the field that has the focus,
// as the keypad rules say for that field and the maker whose addresses it
// holds; ENT, the arrows and most backspaces reach the field as key presses.

#include <QApplication>

#include "grid/state_makers.h"
#include "input/keypad_rules.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using morvek::input::KeypadField;
using morvek::input::KeypadKey;

constexpr std::uint32_t kKeypadPaleBlue = 0xFFADE4FF;

struct ServedField {
    StyledEdit* edit = nullptr;
    morvek::grid::Maker maker = morvek::grid::Maker::None;
    KeypadField kind = KeypadField::None;
    morvek::input::ValueEntry value;
};

morvek::input::KeypadFocus focusOf(const MonitorState& s) {
    morvek::input::KeypadFocus f;
    f.editingTDB0 = s.EditingTDB0 == 1;
    f.editingTDB = s.EditingTDB == 1;
    f.editingTD = s.EditingTD == 1;
    f.editingTIP = s.EditingTIP == 1;
    f.editingTP = s.EditingTP == 1;
    f.editingTIP2 = s.EditingTIP2 == 1;
    f.editingTP2 = s.EditingTP2 == 1;
    f.editingNODE = s.EditingNODE == 1;
    f.editingSCANTIME = s.EditingSCANTIME == 1;
    f.focusedField = s.FocusedField;
    f.focusedPresetField = s.FocusedPresetField;
    f.fileMode = s.SetupMode == 1 || s.OpenMode == 1 || s.SaveMode == 1;
    bool isRow = false;
    const int valueRow = s.FocusedField.startsWith(u"TD") && !s.FocusedField.startsWith(u"TDB")
                             ? s.FocusedField.mid(2).toInt(&isRow)
                             : 0;
    using morvek::grid::ValueKind;
    const bool onRow = isRow && valueRow >= 1 && valueRow <= RowCount;
    const ValueKind kind = onRow ? s.RowFormat[valueRow].kind : ValueKind::U16;
    f.signedValue = onRow && (kind == ValueKind::S16 || kind == ValueKind::S32 || kind == ValueKind::F32);
    f.floatValue = onRow && kind == ValueKind::F32;
    return f;
}

// The field a key serves and the maker whose address rules govern it.
ServedField servedField(TForm2& form, KeypadKey key) {
    const MonitorState& s = form.State();
    const auto target = morvek::input::KeypadTargetFor(focusOf(s), key);
    const auto plc1 = morvek::grid::Plc1Maker(s);
    const auto plc2 = morvek::grid::Plc2Maker(s);
    ServedField out;
    out.kind = target.field;
    switch (target.field) {
    case KeypadField::None:
        break;
    case KeypadField::StartDevice:
        out.edit = form.TDB0;
        out.maker = plc1;
        break;
    case KeypadField::RowDevice:
    case KeypadField::RowValue: {
        // Character keys serve the selected row; "-" and "." the focused field.
        int row = s.SelectedRow;
        if (!target.name.isEmpty()) row = target.name.mid(target.field == KeypadField::RowDevice ? 3 : 2).toInt();
        if (row < 1 || row > RowCount) break;
        out.edit = target.field == KeypadField::RowDevice ? form.TDB[row] : form.TD[row];
        out.maker = morvek::grid::RowMaker(row, plc1, plc2, s.RowOnPlc2[row] == 1);
        if (target.field == KeypadField::RowValue)
            out.value = {s.RowFormat[row].twoWords(), s.RowFormat[row].kind == morvek::grid::ValueKind::F32};
        break;
    }
    default:
        out.edit = form.find<StyledEdit>(target.name);
        break;
    }
    return out;
}

morvek::input::FieldEdit editOf(const StyledEdit* e) {
    morvek::input::FieldEdit f;
    if (!e) return f;
    f.text = e->text();
    f.cursor = e->cursorPosition();
    f.selectionStart = e->selectionStart();
    f.selectionLength = static_cast<int>(e->selectedText().size());
    return f;
}

// Runs one key through the rules and applies the outcome to the served field.
// The first character key after the field was entered replaces its text.
void pressKey(TForm2& form, KeypadKey key, const QString& caption) {
    const ServedField served = servedField(form, key);
    morvek::input::FieldEdit edit = editOf(served.edit);
    const bool fresh = served.edit && served.edit == form.KeypadFreshField;
    form.KeypadFreshField = nullptr;
    if (fresh && key == KeypadKey::Character)
        edit = morvek::input::FreshFieldEdit(served.kind, served.maker, caption, edit);
    const auto result = morvek::input::ApplyKeypadKey(served.kind, served.maker, key, caption, edit, served.value);
    // A read-only field (a value field of a panel that only monitors) takes no key.
    if (result.text && served.edit && !served.edit->isReadOnly()) {
        served.edit->setText(*result.text);
        served.edit->setCursorPosition(result.cursor);
    }
    if (result.caretToEnd && served.edit) served.edit->end(false);
    if (result.injectKey != 0) form.injectKey(result.injectKey);
}
}  // namespace

void TForm2::BtnXClick(QObject* Sender) {
    auto* key = qobject_cast<StyledButton*>(Sender);
    if (!key) return;
    pressKey(*this, KeypadKey::Character, key->text());
}

void TForm2::BtnHFClick(QObject*) { pressKey(*this, KeypadKey::Minus, QStringLiteral("-")); }
void TForm2::BtnPDClick(QObject*) { pressKey(*this, KeypadKey::Dot, QStringLiteral(".")); }
void TForm2::BBSClick(QObject*) { pressKey(*this, KeypadKey::Backspace, QString()); }
void TForm2::BtnCLRClick(QObject*) { pressKey(*this, KeypadKey::Clear, QString()); }

void TForm2::BENTClick(QObject*) { injectKey(vk::Return); }
void TForm2::BtnUClick(QObject*) { injectKey(vk::Up); }
void TForm2::BtnDNClick(QObject*) { injectKey(vk::Down); }
void TForm2::BtnLClick(QObject*) { injectKey(vk::Left); }
void TForm2::BtnRClick(QObject*) { injectKey(vk::Right); }

// Two places over the grid, both clear of the bottom band (ENT, STOP, CR,
// the PLC2 fields): over the lower rows, or, when the field being typed lies
// there, over the upper rows.
void TForm2::PlaceKeypad() {
    const QRect lower = designRect(QRect(0, 452, 1024, 157));
    const QRect upper = designRect(QRect(0, 97, 1024, 157));
    QRect field;
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this && focus != this)
        field = QRect(focus->mapTo(this, QPoint(0, 0)), focus->size());
    KEYP->move((field.isValid() && field.intersects(lower) ? upper : lower).topLeft());
}

void TForm2::PaintKeypad() {
    const MonitorState& s = State();
    const bool fileMode = s.SetupMode == 1 || s.OpenMode == 1 || s.SaveMode == 1;
    const std::uint32_t colour = fileMode ? kKeypadPaleBlue : MonitorState::ColorOrange;
    KEYP->setFill(colour);
    KEYP->setStroke(colour);
}
