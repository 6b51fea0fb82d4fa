// The window's own keys: Enter, Esc, the page and cursor keys, F1..F12 and the
// backslash reach the buttons and switches, so the panel can be worked from a
// keyboard alone. A key whose button a panel mode has disabled does nothing.

#include <QListWidget>

#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

void focusAtEnd(StyledEdit* field) {
    field->setFocus();
    field->setCursorPosition(static_cast<int>(field->text().size()));
}

void focusSelected(StyledEdit* field) {
    field->setFocus();
    field->selectAll();
}

// Toggles a switch the operator could toggle; true when it did.
bool toggleIfEnabled(OnOffSwitch* sw) {
    if (!sw->isEnabled()) return false;
    sw->setIsChecked(!sw->isChecked());
    return true;
}

}  // namespace

void TForm2::FormKeyDown(QObject*, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift) {
    MonitorState& s = State();
    if (KeyChar == u'\\') BSTClick(BST);

    const bool shift = Shift.testFlag(Qt::ShiftModifier);
    const bool anyMode = s.SetupMode == 1 || s.OpenMode == 1 || s.SaveMode == 1;
    auto button = [this](const char* name) { return control<StyledButton>(QString::fromLatin1(name)); };
    // A maker key acts only while its button can be pressed, and as a press
    // does: the button takes the focus first, so an address or port field
    // being left ends its edit before the connection is made, not after it
    // (which would drop the maker just chosen).
    auto maker = [&](void (TForm2::*handler)(QObject*), StyledButton* plc1, StyledButton* plc2) {
        StyledButton* button = shift ? plc2 : plc1;
        if (button->isEnabled()) {
            button->setFocus();
            (this->*handler)(button);
        }
        if (shift) BOK->setFocus();
    };
    auto selectedRowField = [&]() -> StyledEdit* {
        const int row = s.SelectedRow;
        return TDB[row >= 1 && row <= RowCount ? row : 1];
    };

    switch (Key) {
    case vk::Return:
        if (s.plc1HasMaker()) {
            BOKClick(BOK);
            Key = 0;
        }
        return;
    case vk::Escape:
        if (anyMode) BCANClick(button("BCAN"));
        else BCRClick(BCR);
        Key = 0;
        return;
    // Page and cursor keys go on to the focused control as well.
    case vk::Prior: BPUClick(BPU); return;
    case vk::Next: BPDClick(BPD); return;
    case vk::Left: BLTClick(BLT); return;
    case vk::Up: BUPClick(BUP); return;
    case vk::Right: BRTClick(BRT); return;
    case vk::Down: BDNClick(BDN); return;
    default: break;
    }
    if (Key < vk::F1 || Key > vk::F12) return;
    const int f = Key - vk::F1 + 1;
    Key = 0;

    switch (f) {
    case 1: focusAtEnd(shift ? TIP2 : TIP); break;
    case 2: focusAtEnd(shift ? TP2 : TP); break;
    case 3: maker(&TForm2::BMClick, BM, BM2); break;
    case 4: maker(&TForm2::BOClick, BO, BO2); break;
    case 5: maker(&TForm2::BKClick, BK, BK2); break;
    case 6:
        if (!shift) PLC12Click(PLC12);
        else if (s.SetupMode == 1) OutDelClick(button("OutDel"));
        break;
    case 7:
        if (!shift) {
            if (F7OnStartDevice == 0) {
                focusSelected(TDB0);
                F7OnStartDevice = 1;
            } else {
                focusSelected(selectedRowField());
                F7OnStartDevice = 0;
            }
            if (SKBON->isChecked() && s.plc1HasMaker()) {
                if (SINB->isChecked()) Panel18->hide();
                KEYP->show();
                s.EditingTDB = 1;
                PaintKeypad();
                RefreshPresetButtons();
            }
        } else if (s.SetupMode == 1) {
            StyledEdit* row = selectedRowField();
            if (row->hasFocus()) ListView1->setFocus();
            else if (!row->text().isEmpty()) focusAtEnd(row);
            else focusAtEnd(TDB0);
        }
        break;
    case 8:
        if (!shift) {
            if (s.OpenMode == 1 && !Edit1->text().isEmpty()) BtnAddClick(button("BtnAdd"));
            else if (DOPEN->isEnabled()) DOPENClick(DOPEN);
        } else if (s.SetupMode == 1 && s.OpenMode == 0 && s.SaveMode == 0 && !Edit1->text().isEmpty()) {
            BtnAddClick(button("BtnAdd"));
        }
        break;
    case 9:
        if (!shift) {
            if (s.SaveMode == 1 && !Edit1->text().isEmpty()) BtnAddClick(button("BtnAdd"));
            else if (DSAVE->isEnabled()) DSAVEClick(DSAVE);
        } else if (s.SetupMode == 1 && !Edit1->text().isEmpty()) {
            BtnDeleteClick(button("BtnDelete"));
        }
        break;
    case 10:
        if (!shift) {
            if (DSET->isEnabled()) DSETClick(DSET);
        } else {
            toggleIfEnabled(Switch3);
        }
        break;
    case 11:
        if (!shift) {
            if (toggleIfEnabled(SW21)) SW21Switch(SW21);
        } else {
            BXYClick(BXY);
        }
        break;
    case 12:
        if (!shift) {
            if (toggleIfEnabled(Switch1)) {
                Switch1Click(Switch1);
                OperatorRouted();
            }
        } else {
            FCH15Click(FCH15);
        }
        break;
    default: break;
    }
}

void TForm2::wireShortcutHandlers() { onClick(PLC12, [this](QObject* s) { PLC12Click(s); }); }
