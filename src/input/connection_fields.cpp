// The connection fields TIP, TP, TIP2, TP2, NODE and SCANTIME: what typing
// may put in them, where Enter moves the focus, the keypad while one has the
// focus, and dropping a selected PLC whose address or port was changed.

#include "input/keypad_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

const QString kAddressPartRange = QStringLiteral("各値は0〜255にしてください");

// A bit is picked for switching on: ENT would write it, CR cancels it.
bool hasRedPick(TForm2& f) {
    const auto pick = morvek::output::PickOf(f.State());
    return pick && pick->switchOn;
}

void setIfChanged(StyledEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Typing filters
// ---------------------------------------------------------------------------

void TForm2::TIPTyping(QObject* Sender) {
    auto* edit = qobject_cast<StyledEdit*>(Sender);
    if (!edit) return;
    const auto result = morvek::input::FilterAddressText(edit->text());
    for (int i = 0; i < result.outOfRange; ++i) dialogs().showMessage(kAddressPartRange);
    if (edit->text() != result.text) {
        edit->setText(result.text);
        edit->setCursorPosition(static_cast<int>(result.text.size()));
    }
}

void TForm2::portTyping(StyledEdit* field) { setIfChanged(field, morvek::input::FilterPortText(field->text())); }

void TForm2::TPTyping(QObject*) { portTyping(TP); }
void TForm2::TP2Typing(QObject*) { portTyping(TP2); }
void TForm2::NODETyping(QObject*) { setIfChanged(NODE, morvek::input::FilterNodeText(NODE->text())); }

void TForm2::SCANTIMETyping(QObject*) {
    // The text in force before this keystroke is the pause the poll thread uses.
    const QString previous = QString::number(State().ScanTimeMs.load());
    const QString text = morvek::input::FilterScanTimeText(SCANTIME->text(), previous);
    if (SCANTIME->text() != text) {
        SCANTIME->setText(text);
        SCANTIME->setCursorPosition(static_cast<int>(text.size()));
    }
}

// ---------------------------------------------------------------------------
// Enter key: on to the next field or the maker button; the key goes on to
// the window's own handling.
// ---------------------------------------------------------------------------

void TForm2::TIPKeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key != vk::Return) return;
    TP->setFocus();
    TP->selectAll();
}

void TForm2::TPKeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key == vk::Return) BM->setFocus();
}

void TForm2::TIP2KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key != vk::Return) return;
    TP2->setFocus();
    TP2->selectAll();
}

void TForm2::TP2KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key == vk::Return) BM2->setFocus();
}

void TForm2::NODEKeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key == vk::Return) BO->setFocus();
}

// A second PLC on the same network starts from PLC1's address and port.
void TForm2::TIP2Click(QObject*) {
    if (!TIP2->text().isEmpty()) return;
    TIP2->setText(TIP->text());
    TIP2->selectAll();
}

void TForm2::TP2Click(QObject*) {
    if (!TP2->text().isEmpty()) return;
    TP2->setText(TP->text());
    TP2->selectAll();
}

// ---------------------------------------------------------------------------
// Focus gained and lost
// ---------------------------------------------------------------------------

void TForm2::connectionFieldEnter(StyledEdit* field, QString* textOnEnter, MonitorState::Flag& editing) {
    MonitorState& s = State();
    if (textOnEnter) *textOnEnter = field->text();
    // A bit picked for switching on is let go; nothing is written, and no
    // output already made is undone.
    if (hasRedPick(*this)) releasePick();
    if (!SKBON->isChecked()) return;
    const bool plc2Field = field == TIP2 || field == TP2;
    s.FocusedField = field->objectName();
    PaintKeypad();
    if (plc2Field) {
        PTIP2->setFill(KEYP->fill());
        PTIP2->setStroke(KEYP->stroke());
    }
    if (SINB->isChecked()) Panel18->hide();
    KEYP->show();
    editing = 1;
    RefreshPresetButtons();
}

void TForm2::TIPEnter(QObject*) { connectionFieldEnter(TIP, &TipTextOnEnter, State().EditingTIP); }
void TForm2::TPEnter(QObject*) { connectionFieldEnter(TP, &TpTextOnEnter, State().EditingTP); }
void TForm2::TIP2Enter(QObject*) { connectionFieldEnter(TIP2, &Tip2TextOnEnter, State().EditingTIP2); }
void TForm2::TP2Enter(QObject*) { connectionFieldEnter(TP2, &Tp2TextOnEnter, State().EditingTP2); }
void TForm2::NODEEnter(QObject*) { connectionFieldEnter(NODE, nullptr, State().EditingNODE); }

void TForm2::plc1FieldExit(StyledEdit* field, const QString& textOnEnter, MonitorState::Flag& editing) {
    MonitorState& s = State();
    KEYP->hide();
    editing = 0;
    s.FocusedField.clear();
    if (field->text() != textOnEnter && s.plc1HasMaker()) DropPlc1Selection();
    else if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
}

void TForm2::plc2FieldExit(StyledEdit* field, const QString& textOnEnter, MonitorState::Flag& editing) {
    MonitorState& s = State();
    s.FocusedField.clear();
    if (SKBON->isChecked()) {
        KEYP->hide();
        editing = 0;
    }
    const bool plc2HasMaker = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;
    if (field->text() != textOnEnter && plc2HasMaker) DropPlc2Selection();
    else if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
}

void TForm2::TIPExit(QObject*) { plc1FieldExit(TIP, TipTextOnEnter, State().EditingTIP); }
void TForm2::TPExit(QObject*) { plc1FieldExit(TP, TpTextOnEnter, State().EditingTP); }
void TForm2::TIP2Exit(QObject*) { plc2FieldExit(TIP2, Tip2TextOnEnter, State().EditingTIP2); }
void TForm2::TP2Exit(QObject*) { plc2FieldExit(TP2, Tp2TextOnEnter, State().EditingTP2); }

void TForm2::NODEExit(QObject*) {
    MonitorState& s = State();
    KEYP->hide();
    s.EditingNODE = 0;
    s.FocusedField.clear();
    // The enlarged display that gave way to the keypad comes back, as after the other fields.
    if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
}

// The scan time brings the keypad up whatever SKBON says; the presets never
// write into it.
void TForm2::SCANTIMEEnter(QObject*) {
    State().EditingSCANTIME = 1;
    KEYP->show();
    PaintKeypad();
}

void TForm2::SCANTIMEExit(QObject*) {
    MonitorState& s = State();
    s.EditingSCANTIME = 0;
    PaintKeypad();
    KEYP->hide();
    // An emptied field shows the pause still in force.
    if (SCANTIME->text().isEmpty()) SCANTIME->setText(QString::number(s.ScanTimeMs.load()));
}

// ---------------------------------------------------------------------------
// Dropping a selection
// ---------------------------------------------------------------------------

namespace {
void disableRowRouting(TForm2& f) { f.EnableRowRouting(false); }
}  // namespace

void TForm2::DropPlc1Selection() {
    MonitorState& s = State();
    s.Monitoring = 0;
    cancelQueuedWrites(morvek::out::PlcChanged{0});
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    ResetGrid();
    s.clearPlc1Makers();
    s.clearPlc2Makers();
    // Both connections are dropped: a pass still on them keeps its faults to itself.
    ++s.Link1.generation;
    ++s.Link2.generation;
    s.PlcSwapped = 0;
    for (QWidget* w : {static_cast<QWidget*>(BPU), static_cast<QWidget*>(BPD), static_cast<QWidget*>(BUT),
                       static_cast<QWidget*>(BDT), static_cast<QWidget*>(SINB)})
        w->setEnabled(false);
    disableRowRouting(*this);
    for (const char* name : {"BM", "BO", "BK", "BM2", "BO2", "BK2"})
        ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);
    if (SINB->isChecked() && s.SetupMode == 0) {
        SINB->setIsChecked(false);
        Panel18->hide();
    }
}

void TForm2::DropPlc2Selection() {
    MonitorState& s = State();
    s.Monitoring = 0;
    cancelQueuedWrites(morvek::out::PlcChanged{2});
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    s.clearPlc2Makers();
    ++s.Link2.generation;
    s.PlcSwapped = 0;
    disableRowRouting(*this);
    for (const char* name : {"BM2", "BO2", "BK2"}) ChangeFillColor(QString::fromLatin1(name), MonitorState::ColorGrey, 0);
    if (SINB->isChecked() && s.SetupMode == 0) {
        SINB->setIsChecked(false);
        Panel18->hide();
    }
}
