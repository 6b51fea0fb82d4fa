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

// A word line made when ENT was pressed holds the word the row showed then;
// the link read what the PLC really held just before the write, which is
// what CR must restore.
QString withWordBefore(const QString& line, int before) {
    const qsizetype dash = line.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? line : line.left(dash + 1) + QString::number(before);
}

// The same for a two-word line: both words read just before the write.
QString withWordsBefore(const QString& line, int first, int second) {
    const qsizetype equals = line.lastIndexOf(QLatin1Char('='));
    return equals < 0 ? line
                      : line.left(equals + 1) + QString::number(first) + QLatin1Char(',') + QString::number(second);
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

morvek::poll::WriteOutcome TForm2::recordCancelledWrite(const morvek::out::WriteRequest& request) {
    const auto outcome = morvek::poll::unsentOutcome(request, morvek::poll::WriteOutcome::Result::NotSent);
    appendJournal(outcome);
    return outcome;
}

void TForm2::recordWrite(const morvek::poll::WriteOutcome& outcome) {
    using Result = morvek::poll::WriteOutcome::Result;
    QString line;
    if (const auto it = queuedWrites_.find(outcome.id); it != queuedWrites_.end()) {
        line = it->second.line;
        queuedWrites_.erase(it);
    }
    // The row's trend marks a write the PLC took, with the word as it was
    // just before and as written, while the row still shows that device.
    if (outcome.result == Result::Ok && outcome.row >= 1 && outcome.row <= RowCount &&
        trendSourceOf(outcome.row).device == outcome.device) {
        const int old = outcome.oldWord ? int(*outcome.oldWord) : State().RowLastValue[outcome.row].load();
        if (outcome.twoWords)
            recordTrendWrite(outcome.row, old, outcome.newWord, outcome.oldWord2, outcome.newWord2);
        else
            recordTrendWrite(outcome.row, old, outcome.newWord);
    }
    appendJournal(outcome);
    if (outcome.result != Result::Ok) {
        settleFailedWrite(outcome, line);
        return;
    }
    if (outcome.undo || line.isEmpty()) return;
    // A bit the PLC already held as the output set it (the grid showed an
    // older word) was not changed: CR would change it, so the line goes.
    if (outcome.kind == morvek::poll::WriteOutcome::Kind::Bit && outcome.oldWord &&
        ((*outcome.oldWord ^ outcome.newWord) & morvek::output::BitWeight(outcome.bitNumber)) == 0) {
        if (FNames.removeOne(line)) RefreshHistoryMemo();
        return;
    }
    QString landed = line;
    if (outcome.kind == morvek::poll::WriteOutcome::Kind::Word && outcome.oldWord &&
        (!outcome.twoWords || outcome.oldWord2)) {
        const QString read = outcome.twoWords ? withWordsBefore(line, *outcome.oldWord, *outcome.oldWord2)
                                              : withWordBefore(line, *outcome.oldWord);
        const qsizetype at = FNames.indexOf(line);
        if (read != line && at >= 0) {
            FNames[at] = read;
            landed = read;
            RefreshHistoryMemo();
        }
    }
    lineLinks_[landed] = morvek::out::LinkId{outcome.host.toStdString(), outcome.port, outcome.tcp, outcome.maker};
}
