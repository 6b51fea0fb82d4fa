// Button presets: ten texts typed into DTB1..DTB10 on the settings panel,
// shown on the keypad's preset keys BOP1..BOP10; a key puts its preset into
// the field being edited. Presets live only as long as the program runs.

#include <QApplication>
#include <QListWidget>

#include "input/keypad_rules.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

// The preset number of a field name "DTB1".."DTB10"; 0 for any other name.
int presetIndexOf(const QString& name) {
    if (!name.startsWith(QLatin1String("DTB"), Qt::CaseInsensitive)) return 0;
    const int i = name.mid(3).toInt();
    return i >= 1 && i <= 10 ? i : 0;
}

}  // namespace

void TForm2::RefreshPresetButtons() {
    for (int n = 1; n <= 10; ++n) {
        const QString preset = DTB[n]->text();
        if (preset.isEmpty()) {
            BOP[n]->hide();
            continue;
        }
        BOP[n]->setText(preset);
        BOP[n]->show();
    }
}

void TForm2::BOP1Click(QObject* Sender) {
    MonitorState& s = State();
    auto* key = qobject_cast<StyledButton*>(Sender);
    if (!key || s.FocusedField.isEmpty()) return;
    auto* field = find<StyledEdit>(s.FocusedField);
    if (!field || field->isReadOnly()) return;
    // A preset is the field's new text: keys after it add to it.
    KeypadFreshField = nullptr;
    // The key shows the preset as last refreshed.
    const QString preset = key->text();
    // A value field takes only a word, a port or node field only its range:
    // a preset that does not fit is refused rather than wrapped or cut.
    if (!morvek::input::PresetFitsField(morvek::input::FieldKindOfName(s.FocusedField), preset)) return;
    field->setText(preset);
    field->setCursorPosition(static_cast<int>(preset.size()));
    const QString name = s.FocusedField.toUpper();
    if (name == QLatin1String("TIP")) TP->setFocus();
    else if (name == QLatin1String("TIP2")) TP2->setFocus();
    else if (name == QLatin1String("TP")) BM->setFocus();
    else if (name == QLatin1String("TP2")) BM2->setFocus();
}

void TForm2::DTB1Enter(QObject* Sender) {
    MonitorState& s = State();
    auto* field = qobject_cast<StyledEdit*>(Sender);
    if (!field) return;
    control<StyledButton>(QStringLiteral("BtnUp"))->setText(QStringLiteral("プリセット　移動上"));
    control<StyledButton>(QStringLiteral("BtnDown"))->setText(QStringLiteral("プリセット　移動下"));
    ListView1->clearSelection();
    ListView1->setCurrentRow(-1);
    s.FocusedPresetField = field->objectName();
    s.FocusedField = field->objectName();
    SelectedPresetIndex = presetIndexOf(field->objectName());
    field->setFill(MonitorState::ColorPaleBlue);
    if (SKBON->isChecked()) {
        KEYP->show();
        PaintKeypad();
        RefreshPresetButtons();
    }
}

void TForm2::DTB1Exit(QObject*) {
    MonitorState& s = State();
    control<StyledButton>(QStringLiteral("BtnUp"))->setText(QStringLiteral("移動上"));
    control<StyledButton>(QStringLiteral("BtnDown"))->setText(QStringLiteral("移動下"));
    if (SelectedPresetIndex >= 1 && SelectedPresetIndex <= 10) DTB[SelectedPresetIndex]->setFill(MonitorState::ColorWhite);
    s.FocusedPresetField.clear();
    KEYP->hide();
    // Back to the list, unless the operator moved on to another control.
    QWidget* next = QApplication::focusWidget();
    if (!next || next->window() != this) ListView1->setFocus();
}

void TForm2::DTB1KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    if (Key != vk::Return) return;
    RefreshPresetButtons();
    const int i = SelectedPresetIndex;
    if (i >= 1 && i <= 9 && !DTB[i]->text().isEmpty()) DTB[i + 1]->setFocus();
    else ListView1->setFocus();
}

void TForm2::DTB1Typing(QObject* Sender) {
    auto* field = qobject_cast<StyledEdit*>(Sender);
    if (!field) return;
    const QString text = morvek::input::FilterPresetText(field->text());
    if (text != field->text()) field->setText(text);
    field->setCursorPosition(static_cast<int>(text.size()));
}

void TForm2::MoveFocusedPreset(int step) {
    if (State().FocusedPresetField.isEmpty()) return;
    const int i = SelectedPresetIndex;
    const int j = i + step;
    if (i < 1 || i > 10 || j < 1 || j > 10) return;
    const QString moved = DTB[i]->text();
    DTB[i]->setText(DTB[j]->text());
    DTB[j]->setText(moved);
    DTB[i]->setFill(MonitorState::ColorWhite);
    DTB[j]->setFill(MonitorState::ColorPaleBlue);
    SelectedPresetIndex = j;
}
