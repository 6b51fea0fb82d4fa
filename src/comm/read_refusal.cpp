// A PLC that answers reads with an end code: the rows are marked faulty by
// the poll pass; here the operator learns once what the code means and what
// to check, in the words the connection doctor uses when a PLC does not connect.

#include "comm/connect_doctor.h"
#include "ui/dialogs.h"
#include "ui/form.h"

void TForm2::ExplainReadRefusal(int link, int row, const QString& device, std::uint16_t endCode,
                                morvek::comm::Maker maker) {
    using namespace morvek::comm;
    if ((link != 1 && link != 2) || row < 1 || row > RowCount) return;
    // Said of a connection that has gone since: nothing present to explain.
    if (!linkPolled(link)) return;
    ConnectFault fault;
    fault.kind = maker == Maker::Omron ? ConnectFaultKind::FinsEndCode : ConnectFaultKind::McEndCode;
    fault.endCode = endCode;
    const QString first = QStringLiteral("PLC%1 が %2 の読み出しを受け付けません（応答は終了コードのみ）。"
                                         "受け付けるまで、その行はピンクのままです。")
                              .arg(link)
                              .arg(device);
    dialogs().showMessage(connectDoctorLines(first, fault, State().link(link).identity()).join(u'\n'));
}
