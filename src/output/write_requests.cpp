// The outputs on their way to the links. Each ENT or CR that makes a write
// notes its request here with the history line it made; the link's answer
// (recordWrite) or a change of the row before any link took it settles the
// line: it stays only for a write the PLC took.

#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"

void TForm2::noteQueuedWrite(const morvek::out::WriteRequest& request, const QString& line) {
    queuedWrites_[request.id] = QueuedWrite{request, line};
}

bool TForm2::rowWriteQueued(int row) const {
    for (const auto& [id, queued] : queuedWrites_)
        if (queued.request.row == row) return true;
    return false;
}

void TForm2::cancelQueuedWrites(int row, int plc) {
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
        if (request.row >= 1 && request.row <= RowCount) s.RowValuePending[request.row] = 0;
        cancelled.append(QString::fromStdString(request.deviceText));
        recordCancelledWrite(request);
        it = queuedWrites_.erase(it);
    }
    if (historyChanged) RefreshHistoryMemo();
    if (!cancelled.isEmpty())
        dialogs().showMessage(
            QStringLiteral("送信前の出力（%1）を取り消しました。出力履歴には残しません。").arg(cancelled.join(QStringLiteral("、"))));
}
