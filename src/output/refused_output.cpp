// An output that did not land: the output machine takes its entry out of the
// history (an undo's stays), so CR cannot undo it; the value field must not
// show the word as written, and the operator is told why, an end code in the
// connection doctor's words.

#include "comm/connect_doctor.h"
#include "comm/poll_engine.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::settleFailedWrite(const morvek::poll::WriteOutcome& outcome) {
    using Outcome = morvek::poll::WriteOutcome;
    // A write whose reply was lost may well have landed: its entry stays,
    // for CR to restore the word read just before it (which changes nothing
    // if it did not land), and the next good read shows what the PLC holds.
    // An undo whose reply was lost leaves its entry the same way: CR on it
    // again restores the same word, whether the first undo landed or not.
    if (outcome.result == Outcome::Result::NoReply) {
        if (outcome.row >= 1 && outcome.row <= RowCount) State().RowValuePending[outcome.row] = 0;
        if (outcome.undo)
            dialogs().showMessage(
                QStringLiteral("PLC%1 から %2 を元に戻した応答がありませんでした。出力履歴に残します。もう一度 CR で元に戻せます。")
                    .arg(outcome.link)
                    .arg(outcome.device));
        return;
    }
    // The write is over: the row waits for no read-back and shows the PLC's word.
    showUnlandedOutput(outcome);
    if (outcome.undo) {
        // The output the undo was to take back is still in force: CR can try again.
        dialogs().showMessage(morvek::output::UndoNotMadeText(outcome.link, outcome.device));
        return;
    }
    if (outcome.result == Outcome::Result::EndCode) {
        WithdrawRefusedOutput(outcome);
        return;
    }
    if (outcome.result == Outcome::Result::OtherPlc)
        dialogs().showMessage(QStringLiteral("PLC%1 の接続先が変わったため、%2 への出力は送りませんでした。出力履歴には残しません。")
                                  .arg(outcome.link)
                                  .arg(outcome.device));
    else if (outcome.result == Outcome::Result::NotSent)
        dialogs().showMessage(QStringLiteral("PLC%1 の %2 を読めなかったため、出力しませんでした。出力履歴には残しません。")
                                  .arg(outcome.link)
                                  .arg(outcome.device));
}

void TForm2::WithdrawRefusedOutput(const morvek::poll::WriteOutcome& outcome) {
    using namespace morvek::output;
    using Outcome = morvek::poll::WriteOutcome;
    const int row = outcome.row;
    if (outcome.result != Outcome::Result::EndCode || outcome.undo || row < 1 || row > RowCount) return;
    MonitorState& s = State();
    if (outcome.kind == Outcome::Kind::Word && RowDeviceOf(s, row) == outcome.device) {
        RowWordInHistory[row] = false;
        TD[row]->setFill(MonitorState::ColorWhite);
        // The field shows the word the PLC still holds, not the one refused.
        if (outcome.oldWord && !TD[row]->hasFocus())
            ShowRowValue(row, *outcome.oldWord,
                         QStringLiteral("%1").arg(*outcome.oldWord, 16, 2, QLatin1Char('0')));
    }
    s.RowValuePending[row] = 0;

    morvek::comm::ConnectFault fault;
    fault.kind = outcome.maker == morvek::comm::Maker::Omron ? morvek::comm::ConnectFaultKind::FinsEndCode
                                                             : morvek::comm::ConnectFaultKind::McEndCode;
    fault.endCode = outcome.endCode;
    morvek::comm::LinkIdentity where;
    where.host = outcome.host;
    where.port = outcome.port;
    where.tcp = outcome.tcp;
    where.maker = outcome.maker;
    const QString first = QStringLiteral("PLC%1 が %2 への出力を受け付けませんでした。出力履歴には残しません。")
                              .arg(outcome.link)
                              .arg(outcome.device);
    dialogs().showMessage(morvek::comm::connectDoctorLines(first, fault, where).join(u'\n'));
}
