// ENT: turns the pick, or a word typed, into an output of the output machine
// and hands its write to the poll thread. A bit output travels as "set or clear
// this bit": the poll thread applies it to the word as the PLC holds it at
// the moment of the write. A word output travels as the word.

#include <QPlainTextEdit>
#include <utility>

#include "app/convert.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using C = MonitorState;

// A value that no word holds is never written: polling resumes on the row,
// so the PLC's own value replaces it, and the event ends with the
// conversion error.
[[noreturn]] void refuseValue(MonitorState& s, int row, const QString& text) {
    if (s.OfflineMode == 0 && row >= 1 && row <= RowCount) s.Monitoring = 1;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int wordOfRow(MonitorState& s, int row) {
    const QString text = RowValueOf(s, row);
    const auto value = ParseWord(text);
    if (!value) refuseValue(s, row, text);
    return *value;
}

const QString kNoDeviceToPoll = QStringLiteral("デバイスが入力されていません。先頭デバイスか行のデバイスを入力してください。");

// The bit output of the selected bit, as the row shows it now: off is
// switched on, on off. None on a row ENT cannot write (its PLC not
// connected, the value shown not yet its device's), said why.
std::optional<OutputIntent> outputSelectedBit(TForm2& form) {
    MonitorState& s = form.State();
    const auto picked = ParseBitButtonName(s.SelectedBit);
    if (!picked) return std::nullopt;
    const int r = picked->row;
    const int b = static_cast<int>(picked->number);
    s.SelectedRow = r;
    if (!form.RowCanBeWritten(r)) {
        form.ExplainUnwritableRow(r);
        return std::nullopt;
    }
    const int value = wordOfRow(s, r);
    const bool switchOn = (value & BitWeight(b)) == 0;

    OutputIntent intent;
    intent.kind = OutputIntent::Kind::Bit;
    intent.row = r;
    intent.bit = b;
    intent.on = switchOn;
    // A row whose earlier output still waits for its read-back shows that
    // output's word: the preview waits for the PLC's.
    const int weight = BitWeight(b);
    if (s.RowValuePending[r] == 0) intent.preview = switchOn ? value | weight : value & ~weight;
    return intent;
}

// What the operator sees of a bit output, once its write is on its way.
// The pick's button is drawn as switched (`pickedName`, empty: none) with
// the preview, once the handler has returned.
void showBitOutput(TForm2& form, const OutputIntent& intent, const QString& pickedName) {
    MonitorState& s = form.State();
    // The row is the preview's at once, for the link and the read-back.
    const int row = intent.row;
    const std::optional<int> preview = intent.preview;
    if (preview) {
        SetRowValue(s, row, QString::number(*preview));
        s.RowValuePending[row] = 1;
    }
    form.queue([&form, row, preview, on = intent.on, pickedName] {
        if (preview) {
            const QString text = QString::number(*preview);
            if (RowValueOf(form.State(), row) == text) form.TD[row]->setText(text);
        }
        if (pickedName.isEmpty()) return;
        if (on) form.ChangeFillColor(pickedName, C::ColorBlue, C::ColorPink);
        else form.ChangeFillColor(pickedName, OffColour(row), C::ColorYellow);
        form.OUTbit->clear();
    });
}

// The output machine makes the output's request and history entry from the
// row as it shows now; the request goes to its link before anything else
// is shown. Every output puts its own line first, switching a bit on as
// switching it off ("P1;D100:!5"): CR takes back the newest output.
void makeOutput(TForm2& form, const OutputIntent& intent) {
    MonitorState& s = form.State();
    const int row = intent.row;
    morvek::out::OutputAsked asked;
    asked.row = row;
    asked.bit = intent.kind == OutputIntent::Kind::Bit ? intent.bit : 0;
    asked.on = intent.on;
    asked.word = intent.word.value_or(0);
    asked.word2 = intent.word2;
    asked.before = intent.before;
    asked.before2 = intent.before2;
    bool sent = false;
    for (const morvek::out::Effect& effect : form.stepOutputs(asked)) {
        if (const auto* enqueue = std::get_if<morvek::out::Enqueue>(&effect)) {
            form.sendRequest(enqueue->request);
            sent = true;
        } else if (const auto* message = std::get_if<morvek::out::Message>(&effect)) {
            form.dialogs().showMessage(QString::fromStdString(message->text));
        }
        // A bit output's preview is shown below with its button; a word
        // output's field shows the word entered already. The history's lines
        // follow the machine's steps; polling resumes with the request.
    }
    if (!sent) return;
    if (intent.kind == OutputIntent::Kind::Bit) {
        // The pick is spent: another Enter or ENT outputs nothing more until
        // the operator picks again. The bit shows what it is switched to.
        showBitOutput(form, intent, s.SelectedBit);
        s.SelectedBit.clear();
        s.SelectedBitColumn = 0;
    } else {
        form.TD[row]->setFill(C::ColorBlue);
        form.RowWordInHistory[row] = true;
    }
}

}  // namespace

void TForm2::injectEnterFromEnt(QWidget* field) {
    // An ENT run by the Enter that an ENT injected never injects another:
    // fields that cannot be resolved would otherwise bounce Enter for ever.
    if (enterFromEntPending_) return;
    field->setFocus();
    enterFromEntPending_ = true;
    injectKey(vk::Return);
    // Posted after the key, so it runs once the key's whole route is done.
    queue([this] { enterFromEntPending_ = false; });
}

void TForm2::BOKClick(QObject*) { runOutput(std::nullopt); }

void TForm2::runOutput(std::optional<OutputIntent> made) {
    MonitorState& s = State();
    if (s.SetupMode == 1) return;

    // Polling goes on as long as any row has a device to read (rows routed to
    // a PLC with no device of their own, say, leave the last row empty).
    bool anyRow = false;
    for (int n = 1; n <= RowCount && !anyRow; ++n) anyRow = !RowDeviceOf(s, n).isEmpty();
    // Device fields still to be resolved get the Enter that resolves them,
    // before ENT outputs a pick. An output the operator made by Enter in a
    // value field goes first: the fields wait for the next ENT.
    if (!made) {
        const bool firstEmpty = RowDeviceOf(s, 1).isEmpty();
        const bool lastEmpty = RowDeviceOf(s, RowCount).isEmpty();
        if (s.OpenMode == 0 && !anyRow) {
            // With no start device either, nothing can be polled: the operator is told what is missing.
            if (TDB0->text().isEmpty() && s.EditingTDB0 == 0) {
                if (s.plc1HasMaker()) dialogs().showMessage(kNoDeviceToPoll);
                return;
            }
            injectEnterFromEnt(TDB0);
            return;
        }
        if (!firstEmpty && !lastEmpty && unresolvedDeviceFields_ != 0) {
            for (int n = 1; n <= RowCount; ++n) {
                if ((unresolvedDeviceFields_ & (1U << n)) == 0) continue;
                injectEnterFromEnt(TDB[n]);
                return;
            }
        }
        if (s.EditingTDB0 == 1) {
            injectEnterFromEnt(TDB0);
            return;
        }
    }

    s.ArrowOnDeviceField = 0;
    s.ArrowOnValueField = 0;
    // A word typed into the selected row's value field and confirmed by ENT
    // instead of Enter is entered as Enter enters it.
    const int typedRow = valueEdit_.typedRow;
    valueEdit_.typedRow = 0;
    const bool typed = !made && typedRow >= 1 && typedRow <= RowCount && typedRow == s.SelectedRow &&
                       !TD[typedRow]->text().isEmpty() && TD[typedRow]->text() != valueEdit_.textOnEnter;
    const bool asked = made || !s.SelectedBit.isEmpty() || typed;
    if (!s.plc1HasMaker()) {
        // PLC1 lost while PLC2 goes on: ENT still resumes PLC2's rows, and an
        // output waits for PLC1 with the operator told so.
        if (linkPolled(2) && anyRow) {
            if (s.MonitorOnly == 0 && asked) dialogs().showMessage(kNoOutputWithoutPlc1);
            s.Monitoring = 1;
        }
        return;
    }
    // Watching only: ENT resumes polling and outputs nothing.
    if (s.MonitorOnly == 1) {
        if (anyRow && s.OfflineMode == 0) s.Monitoring = 1;
        return;
    }
    if (!asked) {
        if (anyRow) s.Monitoring = 1;
        return;
    }

    std::optional<OutputIntent> output = std::move(made);
    if (!output && !s.SelectedBit.isEmpty() && s.OfflineMode == 0) output = outputSelectedBit(*this);
    // A text that is no word raises here and nothing is written; it stays to
    // be entered, as after Enter.
    if (!output && typed) output = RecordWordEntry(typedRow);
    if (output) makeOutput(*this, *output);
    if (s.OfflineMode == 0) s.Monitoring = 1;
}
