// Row value entry: a word typed into a row's value field, in decimal or after
// "$" in hexadecimal, is recorded in the output history with the value it
// replaces and written by ENT. Also the value fields' focus, click and arrow
// keys.

#include <QPointer>

#include "app/convert.h"
#include "grid/entry_rules.h"
#include "grid/grid_names.h"
#include "grid/value_format.h"
#include "output/output_state.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;
using C = MonitorState;

[[noreturn]] void ConversionFailed(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Enter in a value field. A text that is no 16-bit word is refused before
// anything is recorded or written. Every word ENT writes, "0" included, is
// recorded in the history with the value the field showed before the entry,
// so CR can take it back; a row ENT cannot write records nothing.
void EnterInValueField(TForm2& form, int row, quint16& key) {
    MonitorState& s = form.State();
    // ENT writes the selected row: the row being entered becomes it.
    if (s.SelectedRow != row) form.SelectRow(row, true);
    StyledEdit* field = form.TD[row];
    if (s.MonitorOnly == 1) {
        // Watching only: nothing is recorded or written; the field shows the
        // PLC's value again and ENT resumes polling.
        field->setText(form.valueEdit_.textOnEnter);
        form.BOK->setFocus();
        key = 0;
        form.runEnt();
        return;
    }
    // Enter makes the entry itself; ENT has nothing typed left to record.
    form.valueEdit_.typedRow = 0;
    // A field confirmed as it was entered is no output: the word shown may
    // be old (polling paused when the field was tapped), and writing it back
    // would undo what the PLC did meanwhile.
    if (field->text() == form.valueEdit_.textOnEnter || field->text().isEmpty()) {
        field->setText(form.valueEdit_.textOnEnter);
        form.BOK->setFocus();
        key = 0;
        form.runEnt();
        return;
    }
    std::optional<morvek::output::OutputIntent> output = form.RecordWordEntry(row);
    form.BOK->setFocus();
    key = 0;
    if (output) form.runOutput(std::move(output));
    else form.runEnt();
}

}  // namespace

std::optional<morvek::output::OutputIntent> TForm2::RecordWordEntry(int row) {
    MonitorState& s = State();
    StyledEdit* field = TD[row];
    const QString text = field->text().toUpper();
    const ValueFormat format = s.RowFormat[row];
    if (format.twoWords()) return RecordPairEntry(row);
    // A one-word row takes its entry in its format ("-5" on a signed row is the word 65531).
    const bool inFormat = !format.twoWords() && !(format == ValueFormat{});
    std::optional<int> value = ParseWordValue(text);
    if (inFormat && !value)
        if (const auto words = ParseValue(format, text)) value = words->front();
    if (!value) ConversionFailed(field->text());
    if (inFormat) field->setText(FormatValue(format, static_cast<std::uint16_t>(*value)));
    else if (text.contains(u'$')) field->setText(QString::number(*value));
    {
        // ENT writes the word the field shows, whatever a read handed over
        // while it was typed.
        std::lock_guard guard(s.lock);
        s.RowValue[row] = QString::number(*value);
    }
    if (!RowCanBeWritten(row)) {
        ExplainUnwritableRow(row);
        return std::nullopt;
    }
    // The value to go back to: the text the field held, or, when that
    // was no word, the value last read from the PLC.
    const QString beforeWord = inFormat ? RowWordText(row, valueEdit_.textOnEnter) : valueEdit_.textOnEnter;
    const auto before = ParseWordValue(beforeWord);
    const int old = before ? *before : s.RowLastValue[row].load();
    morvek::output::OutputIntent output;
    output.kind = morvek::output::OutputIntent::Kind::Word;
    output.row = row;
    output.word = static_cast<std::uint16_t>(*value);
    output.before = static_cast<std::uint16_t>(old);
    return output;
}

// A 32-bit or float row takes its entry in its format ("70000", "-70000",
// "1.5"): both words are written by one request, recorded as one line that
// holds both words the output replaces.
std::optional<morvek::output::OutputIntent> TForm2::RecordPairEntry(int row) {
    MonitorState& s = State();
    StyledEdit* field = TD[row];
    const ValueFormat format = s.RowFormat[row];
    const auto words = ParseValue(format, field->text().trimmed());
    if (!words || words->size() != 2) ConversionFailed(field->text());
    const std::uint16_t first = (*words)[0];
    const std::uint16_t second = (*words)[1];
    field->setText(FormatValue(format, first, second));
    {
        std::lock_guard guard(s.lock);
        s.RowValue[row] = QString::number(first);
    }
    if (!RowCanBeWritten(row)) {
        ExplainUnwritableRow(row);
        return std::nullopt;
    }
    // The words to go back to are those last read; the link reads them again just before the write.
    morvek::output::OutputIntent output;
    output.kind = morvek::output::OutputIntent::Kind::Word;
    output.row = row;
    output.word = first;
    output.word2 = second;
    output.before = static_cast<std::uint16_t>(s.RowLastValue[row].load());
    output.before2 = s.RowNextWord[row].value_or(0);
    return output;
}

void TForm2::TD1Typing(QObject* Sender) {
    const int row = RowOfField(Sender, u"TD");
    if (row == 0) return;
    StyledEdit* field = TD[row];
    if (!State().plc1HasMaker()) {
        field->clear();
        return;
    }
    if (FUpdatingEdit) return;
    // A 32-bit or float value is checked whole when it is entered.
    if (State().RowFormat[row].twoWords()) return;
    const bool signedRow = State().RowFormat[row].kind == ValueKind::S16;
    const ValueTyping typed = signedRow ? FilterSignedValueTyping(field->text()) : FilterValueTyping(field->text());
    switch (typed.action) {
    case ValueTyping::Action::Keep:
        return;
    case ValueTyping::Action::SetNow:
        field->setText(typed.text);
        return;
    case ValueTyping::Action::Correct:
        break;
    }
    // The correction waits until the typing event has returned; typing events
    // until then are ignored. It is made on the text as it is then, so keys
    // typed meanwhile are filtered too, never lost.
    FUpdatingEdit = true;
    QPointer<StyledEdit> target(field);
    queue([this, target, signedRow] {
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{FUpdatingEdit};
        if (!target) return;
        const int caret = target->cursorPosition();
        const ValueTyping now = signedRow ? FilterSignedValueTyping(target->text()) : FilterValueTyping(target->text());
        if (now.action == ValueTyping::Action::Keep) return;
        target->setText(now.text);
        target->setCursorPosition(std::min(caret, static_cast<int>(now.text.size())));
    });
}

void TForm2::TD1Enter(QObject* Sender) {
    const int row = RowOfField(Sender, u"TD");
    if (row == 0) return;
    MonitorState& s = State();
    StyledEdit* field = TD[row];
    s.FocusedField = field->objectName();
    s.EditingTD = 1;
    valueEdit_.textOnEnter = field->text();
    valueEdit_.typedRow = row;
    if (field->text() == QStringLiteral("0")) field->clear();
    OUTbit->clear();
}

void TForm2::TD1Exit(QObject* Sender) {
    const int row = RowOfField(Sender, u"TD");
    if (row == 0) return;
    MonitorState& s = State();
    s.FocusedField.clear();
    s.EditingTD = 0;
    KEYP->hide();
    if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
    if (TD[row]->text().isEmpty()) TD[row]->setText(valueEdit_.textOnEnter);
}

void TForm2::TD1Click(QObject* Sender) {
    const int row = RowOfField(Sender, u"TD");
    if (row == 0 || !State().plc1HasMaker()) return;
    SelectRow(row, true);
    ShowKeypadForField(TD[row], State().EditingTD);
}

void TForm2::TD1KeyDown(QObject* Sender, quint16& Key, QChar&, Qt::KeyboardModifiers Shift) {
    const int row = RowOfField(Sender, u"TD");
    if (row == 0) return;
    MonitorState& s = State();
    if (Key == kFormatKey && Shift.testFlag(Qt::ControlModifier)) {
        SetRowFormat(row, NextFormat(s.RowFormat[row]));
        Key = 0;
        return;
    }
    const int selected = s.SelectedRow;
    const bool onSelectedRow = selected >= 1 && selected <= RowCount && TD[selected]->hasFocus();
    switch (Key) {
    case vk::Return:
        EnterInValueField(*this, row, Key);
        return;
    case vk::Left:
        if (onSelectedRow && s.SetupMode == 0 && s.OpenMode == 0 && s.SaveMode == 0) {
            // The nearest bit, bit 0, is picked.
            s.SelectedBit = BitButtonName(selected, 1);
            ChangeFillColor(s.SelectedBit, C::ColorPink, C::ColorGrey);
            ChangeFillColor(s.SelectedBit, C::ColorPink, C::ColorWhite);
            ChangeFillColor(s.SelectedBit, C::ColorYellow, C::ColorCyan);
            ChangeFillColor(s.SelectedBit, C::ColorYellow, C::ColorBlue);
            BOK->setFocus();
            s.ArrowOnDeviceField = 0;
            s.ArrowOnValueField = 0;
            s.SelectedBitColumn = 1;
        }
        break;
    case vk::Right:
        if (onSelectedRow) {
            StyledEdit* device = TDB[selected];
            device->setFocus();
            device->setCursorPosition(static_cast<int>(device->text().size()));
            s.ArrowOnDeviceField = 0;
            s.ArrowOnValueField = 0;
        }
        break;
    case vk::Up:
        BUP->setFocus();
        break;
    case vk::Down:
        BDN->setFocus();
        break;
    default:
        return;
    }
    Key = 0;
}
