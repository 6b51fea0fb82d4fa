// The outputs on their way to the links: the output machine's requests. A
// change of the row, its PLC or STOP before any link took one takes it back,
// with the entry it made (an undo's entry stays in force).

#include <algorithm>

#include "grid/value_format.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

bool TForm2::rowWriteQueued(int row) const {
    for (const morvek::out::WriteRequest& request : outputs_.inFlight)
        if (request.row == row) return true;
    return false;
}

void TForm2::cancelQueuedWrites(const morvek::out::Event& change, bool tell) {
    MonitorState& s = State();
    QStringList outputs;
    QStringList undos;
    for (const morvek::out::Effect& effect : stepOutputs(change)) {
        const auto* cancel = std::get_if<morvek::out::CancelRequest>(&effect);
        if (!cancel) continue;
        const auto it = std::find_if(outputs_.inFlight.begin(), outputs_.inFlight.end(),
                                     [id = cancel->id](const morvek::out::WriteRequest& r) { return r.id == id; });
        // A link that has the request already sends it: its answer settles the entry.
        if (it == outputs_.inFlight.end() || !s.Writes.cancel(cancel->id)) continue;
        const morvek::out::WriteRequest request = *it;
        (request.origin == morvek::out::Origin::Undo ? undos : outputs).append(QString::fromStdString(request.deviceText));
        morvek::out::WriteResult result;
        result.id = request.id;
        result.outcome = morvek::out::WriteResult::Outcome::Cancelled;
        const morvek::poll::WriteOutcome outcome =
            morvek::poll::unsentOutcome(request, morvek::poll::WriteOutcome::Result::NotSent);
        for (const morvek::out::Effect& settled : stepOutputs(morvek::out::LinkResult{result})) {
            // Its journal line: not sent.
            if (std::holds_alternative<morvek::out::Journal>(settled)) appendJournal(outcome);
        }
        showUnlandedOutput(outcome);
    }
    if (!tell) return;
    QStringList lines;
    const QString separator = QStringLiteral("、");
    if (!outputs.isEmpty())
        lines.append(QStringLiteral("送信前の出力（%1）を取り消しました。出力履歴には残しません。").arg(outputs.join(separator)));
    if (!undos.isEmpty())
        lines.append(QStringLiteral("送信前の CR（%1 を元に戻す出力）を取り消しました。出力履歴に残します。").arg(undos.join(separator)));
    if (!lines.isEmpty()) dialogs().showMessage(lines.join(QLatin1Char('\n')));
}

void TForm2::showUnlandedOutput(const morvek::poll::WriteOutcome& outcome) {
    MonitorState& s = State();
    const int row = outcome.row;
    if (row < 1 || row > RowCount) return;
    s.RowValuePending[row] = 0;
    // Only while the row still shows the output's device, and not under the operator's typing.
    if (morvek::output::RowDeviceOf(s, row) != outcome.device) return;
    if (outcome.kind == morvek::poll::WriteOutcome::Kind::Word && !outcome.undo) {
        RowWordInHistory[row] = false;
        TD[row]->setFill(MonitorState::ColorWhite);
    }
    if (TD[row]->hasFocus()) return;
    const int word = outcome.oldWord ? int(*outcome.oldWord) : s.RowLastValue[row].load();
    {
        std::lock_guard guard(s.lock);
        s.LastPolledRow = row;
        s.RowBitsText = QStringLiteral("%1").arg(word, 16, 2, QLatin1Char('0'));
    }
    TD[row]->setText(QString());
    // A 32-bit or float row shows its two words as its format means them.
    const morvek::grid::ValueFormat format = s.RowFormat[row];
    const auto second = outcome.twoWords && outcome.oldWord2 ? outcome.oldWord2 : s.RowNextWord[row];
    TD[row]->setText(format.twoWords() ? morvek::grid::FormatValue(format, static_cast<std::uint16_t>(word), second)
                                       : QString::number(word));
    morvek::output::SetRowValue(s, row, QString::number(word));
}
