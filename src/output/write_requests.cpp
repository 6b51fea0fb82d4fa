// The outputs on their way to the links. Each ENT or CR that makes a write
// notes its request here with the history line it made; the link's answer
// (recordWrite) or a change of the row before any link took it settles the
// line: it stays only for a write the PLC took.

#include "grid/value_format.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::noteQueuedWrite(const morvek::out::WriteRequest& request, const QString& line) {
    queuedWrites_[request.id] = QueuedWrite{request, line};
    // The line names the PLC its request goes to from the start: a history
    // file written before the answer comes names it too.
    if (request.origin != morvek::out::Origin::Undo && !line.isEmpty()) lineLinks_[line] = request.link;
}

bool TForm2::rowWriteQueued(int row) const {
    for (const auto& [id, queued] : queuedWrites_)
        if (queued.request.row == row) return true;
    return false;
}

bool TForm2::deviceWriteQueued(int plc, const QString& device) const {
    const std::string text = device.toStdString();
    for (const auto& [id, queued] : queuedWrites_)
        if (queued.request.plc == plc && queued.request.deviceText == text) return true;
    return false;
}

void TForm2::cancelQueuedWrites(int row, int plc, bool tell) {
    MonitorState& s = State();
    QStringList cancelled;
    bool historyChanged = false;
    for (auto it = queuedWrites_.begin(); it != queuedWrites_.end();) {
        const morvek::out::WriteRequest& request = it->second.request;
        // A link that has the request already sends it: its answer settles the line.
        if ((row != 0 && request.row != row) || (plc != 0 && request.plc != plc) || !s.Writes.cancel(request.id)) {
            ++it;
            continue;
        }
        const QString line = it->second.line;
        if (request.origin == morvek::out::Origin::Undo) {
            // The output the undo was to take back is still in force.
            if (!line.isEmpty() && !FNames.contains(line)) FNames.prepend(line);
        } else if (!line.isEmpty()) {
            FNames.removeOne(line);
        }
        historyChanged = historyChanged || !line.isEmpty();
        cancelled.append(QString::fromStdString(request.deviceText));
        const morvek::poll::WriteOutcome outcome = recordCancelledWrite(request);
        it = queuedWrites_.erase(it);
        showUnlandedOutput(outcome);
    }
    if (historyChanged) RefreshHistoryMemo();
    if (tell && !cancelled.isEmpty())
        dialogs().showMessage(
            QStringLiteral("送信前の出力（%1）を取り消しました。出力履歴には残しません。").arg(cancelled.join(QStringLiteral("、"))));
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
