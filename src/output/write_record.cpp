// The window's end of every write the poll thread sent (or could not send):
// the journal line. Any further record of writes (marks on a trend, say)
// belongs here as well, so every one of them sees the same writes.

#include <QDateTime>

#include "app/write_journal.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace {

const QString kJournalNotWritten = QStringLiteral("書込記録 %1 に書き込めません（出力は続けます）: %2");

QString makerName(morvek::comm::Maker maker) {
    switch (maker) {
    case morvek::comm::Maker::Mitsubishi: return QStringLiteral("Mitsubishi");
    case morvek::comm::Maker::Keyence: return QStringLiteral("Keyence");
    case morvek::comm::Maker::Omron: return QStringLiteral("Omron");
    case morvek::comm::Maker::None: break;
    }
    return QStringLiteral("none");
}

}  // namespace

void TForm2::recordWrite(const morvek::poll::WriteOutcome& outcome) {
    using namespace morvek::files;
    using Result = morvek::poll::WriteOutcome::Result;
    // A bit output whose word could not be read was not sent: nothing was written.
    if (outcome.result == Result::NotSent) return;
    // The row's trend marks a write the PLC took, with the word as it was
    // just before and as written, while the row still shows that device.
    if (outcome.result == Result::Ok && outcome.row >= 1 && outcome.row <= RowCount &&
        trendSourceOf(outcome.row).device == outcome.device) {
        const int old = outcome.oldWord ? int(*outcome.oldWord) : State().RowLastValue[outcome.row].load();
        recordTrendWrite(outcome.row, old, outcome.newWord);
    }
    const WriteKind kind = outcome.undo ? WriteKind::Undo
                           : outcome.kind == morvek::poll::WriteOutcome::Kind::Bit ? WriteKind::Bit
                                                                                   : WriteKind::Word;
    const JournalEntry entry{QDateTime::currentDateTime(),
                             plcText(outcome.host, outcome.port, outcome.tcp, makerName(outcome.maker)),
                             outcome.device,
                             outcome.oldWord ? std::optional<int>(*outcome.oldWord) : std::nullopt,
                             outcome.newWord,
                             kind,
                             resultText(outcome.result != Result::NoReply,
                                        outcome.result == Result::EndCode ? outcome.endCode : 0)};
    const QString error = journal_->append(entry);
    WithdrawRefusedOutput(outcome);
    if (error.isEmpty()) {
        journalErrorShown_ = false;
        return;
    }
    if (journalErrorShown_) return;
    journalErrorShown_ = true;
    dialogs().showMessage(kJournalNotWritten.arg(journal_->path(), error));
}
