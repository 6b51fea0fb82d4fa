// An output the PLC answered with an end code did not land: the history must
// not keep it as one CR could undo, the value field must not show the word
// as written, and the operator is told why in the connection doctor's words.

#include "comm/connect_doctor.h"
#include "comm/poll_engine.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::WithdrawRefusedOutput(const morvek::poll::WriteOutcome& outcome) {
    using namespace morvek::output;
    using Outcome = morvek::poll::WriteOutcome;
    const int row = outcome.row;
    if (outcome.result != Outcome::Result::EndCode || outcome.undo || row < 1 || row > RowCount) return;
    MonitorState& s = State();
    // Only while the row still shows that device: the line names it.
    if (RowDeviceOf(s, row) != outcome.device) return;
    const bool onPlc2 = RowOnSecondPlc(s, row);
    bool removed = false;
    if (outcome.kind == Outcome::Kind::Bit) {
        removed = FNames.removeOne(BitLine(onPlc2, outcome.device, outcome.bitNumber));
    } else {
        // The newest word line of the device is this output's.
        const QString wordLine = PlcPrefix(onPlc2) + outcome.device + QLatin1Char('-');
        for (qsizetype i = 0; i < FNames.size(); ++i) {
            if (!FNames[i].startsWith(wordLine)) continue;
            FNames.removeAt(i);
            removed = true;
            break;
        }
        s.RowWordInHistory[row] = 0;
        TD[row]->setFill(MonitorState::ColorWhite);
        // The field shows the word the PLC still holds, not the one refused.
        if (outcome.oldWord && !TD[row]->hasFocus())
            ShowRowValue(row, *outcome.oldWord,
                         QStringLiteral("%1").arg(*outcome.oldWord, 16, 2, QLatin1Char('0')));
    }
    // The write is over: the output waits for no read-back.
    s.RowValuePending[row] = 0;
    if (removed) RefreshHistoryMemo();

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
