// The window's end of every write the poll thread sent (or could not send):
// the journal line. Any further record of writes (marks on a trend, say)
// belongs here as well, so every one of them sees the same writes.

#include <QDateTime>

#include "app/write_journal.h"
#include "output/output_rules.h"
#include "grid/value_format.h"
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

namespace {

QString outcomeText(const morvek::poll::WriteOutcome& outcome) {
    using Result = morvek::poll::WriteOutcome::Result;
    switch (outcome.result) {
    case Result::Ok: return morvek::files::resultText(true, 0);
    case Result::EndCode: return morvek::files::resultText(true, outcome.endCode);
    case Result::NoReply: return morvek::files::resultText(false, 0);
    case Result::NotSent: return QStringLiteral("not sent");
    case Result::OtherPlc: return QStringLiteral("not sent: other PLC");
    }
    return QStringLiteral("not sent");
}

}  // namespace

void TForm2::appendJournal(const morvek::poll::WriteOutcome& outcome) {
    using namespace morvek::files;
    const WriteKind kind = outcome.undo ? WriteKind::Undo
                           : outcome.kind == morvek::poll::WriteOutcome::Kind::Bit ? WriteKind::Bit
                                                                                   : WriteKind::Word;
    JournalEntry entry{QDateTime::currentDateTime(),
                       plcText(outcome.host, outcome.port, outcome.tcp, makerName(outcome.maker)),
                       outcome.device,
                       outcome.oldWord ? std::optional<int>(*outcome.oldWord) : std::nullopt,
                       outcome.newWord,
                       kind,
                       outcomeText(outcome)};
    if (outcome.twoWords) {
        // Old and new as the row shows them (32-bit unsigned when the row shows the device no more
        // in a two-word format), and the raw words beside them.
        using morvek::grid::ValueFormat;
        const bool onRow = outcome.row >= 1 && outcome.row <= RowCount;
        const ValueFormat rowFormat = onRow ? State().RowFormat[outcome.row] : ValueFormat{};
        const ValueFormat format = rowFormat.twoWords() ? rowFormat : ValueFormat{morvek::grid::ValueKind::U32};
        const auto raw = [](std::uint16_t first, std::uint16_t second) {
            return QStringLiteral("%1 %2").arg(first).arg(second);
        };
        if (outcome.oldWord && outcome.oldWord2) {
            entry.oldText = morvek::grid::FormatValue(format, *outcome.oldWord, *outcome.oldWord2);
            entry.rawOld = raw(*outcome.oldWord, *outcome.oldWord2);
        } else {
            entry.oldWord.reset();
        }
        entry.newText = morvek::grid::FormatValue(format, outcome.newWord, outcome.newWord2);
        entry.rawNew = raw(outcome.newWord, outcome.newWord2);
    }
    const QString error = journal_->append(entry);
    if (error.isEmpty()) {
        journalErrorShown_ = false;
        return;
    }
    if (journalErrorShown_) return;
    journalErrorShown_ = true;
    dialogs().showMessage(kJournalNotWritten.arg(journal_->path(), error));
}

namespace {

morvek::out::WriteResult resultOf(const morvek::poll::WriteOutcome& outcome) {
    using Result = morvek::poll::WriteOutcome::Result;
    using Outcome = morvek::out::WriteResult::Outcome;
    morvek::out::WriteResult result;
    result.id = outcome.id;
    switch (outcome.result) {
    case Result::Ok: result.outcome = Outcome::Ok; break;
    case Result::EndCode: result.outcome = Outcome::EndCode; break;
    case Result::NoReply: result.outcome = Outcome::NoReply; break;
    case Result::NotSent:
    case Result::OtherPlc: result.outcome = Outcome::NotSent; break;
    }
    result.before = outcome.oldWord;
    result.after = outcome.newWord;
    if (outcome.twoWords) {
        result.before2 = outcome.oldWord2;
        result.after2 = outcome.newWord2;
    }
    result.endCode = outcome.endCode;
    return result;
}

}  // namespace

// The output machine settles the write's entry; the window writes its
// journal line, marks the row's trend and, for a write that did not land,
// shows the PLC's word again and tells the operator.
void TForm2::recordWrite(const morvek::poll::WriteOutcome& outcome) {
    bool journalled = false;
    bool failed = false;
    for (const morvek::out::Effect& effect : stepOutputs(morvek::out::LinkResult{resultOf(outcome)})) {
        if (std::holds_alternative<morvek::out::Journal>(effect)) {
            appendJournal(outcome);
            journalled = true;
        } else if (const auto* mark = std::get_if<morvek::out::TrendMark>(&effect)) {
            // The row's trend marks a write the PLC took, with the word as it
            // was just before and as written, while the row still shows that device.
            const int row = mark->row;
            if (row >= 1 && row <= RowCount && trendSourceOf(row).device == outcome.device) {
                if (outcome.twoWords)
                    recordTrendWrite(row, mark->before, mark->after, mark->before2, mark->after2);
                else
                    recordTrendWrite(row, mark->before, mark->after);
            }
        } else if (std::holds_alternative<morvek::out::OutputFailed>(effect)) {
            failed = true;
        }
    }
    // A write the machine did not ask for is still journalled: every write
    // the links sent has its line.
    if (!journalled) appendJournal(outcome);
    if (failed) settleFailedWrite(outcome);
}
