// The window's end of every write the panel sent: the journal line. Any
// further record of writes (marks on a trend, say) belongs here as well, so
// every one of them sees the same writes.

#include <QDateTime>

#include "app/write_journal.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace {

const QString kJournalNotWritten = QStringLiteral("書込記録 %1 に書き込めません（出力は続けます）: %2");

}  // namespace

void TForm2::recordWrite(const morvek::poll::WriteOutcome& outcome) {
    using namespace morvek::files;
    const JournalEntry entry{QDateTime::currentDateTime(),
                             plcText(outcome.host, outcome.port, outcome.tcp, outcome.maker),
                             outcome.device,
                             outcome.oldWord,
                             outcome.newWord,
                             outcome.kind,
                             resultText(outcome.replied, outcome.endCode)};
    const QString error = journal_->append(entry);
    if (error.isEmpty()) {
        journalErrorShown_ = false;
        return;
    }
    if (journalErrorShown_) return;
    journalErrorShown_ = true;
    dialogs().showMessage(kJournalNotWritten.arg(journal_->path(), error));
}
