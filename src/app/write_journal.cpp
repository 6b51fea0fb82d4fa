/*
 * Builds the CSV line for each write sent to a PLC and appends it to the journal file so that it
 * survives a power cut. append() first calls rotateIfFull(), which renames the file aside when it
 * has reached rotateBytes_ or still begins with the short header. It then opens the file for
 * appending and writes the header into an empty file, or a line break after an unfinished last
 * line. Last it writes journalLine() and forces the bytes to the disk through syncToDisk(). The
 * free functions only format text and touch no file, apart from rotatedJournalPath() checking
 * which names exist.
 */
#include "app/write_journal.h"

#include <QFileInfo>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace morvek::files {

namespace {

// Pushes what the file holds through the system's cache onto the disk.
bool syncToDisk(QFile& file) {
    // The flush must come first: it moves QFile's own buffer into the system, and only then can
    // fsync or _commit push those bytes on to the disk.
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

}  // namespace

QString csvField(const QString& text) {
    // Example: a,"b" is returned as "a,""b""" (the inner quotes are doubled, then the whole is
    // wrapped); a text with none of these four characters is returned as it is.
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quote) return text;
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString journalTime(const QDateTime& time) {
    // offsetFromUtc() is in seconds. For -19800, abs gives 330 minutes, shown as "-05:30". The
    // sign comes only from the ternary below, so the hours and minutes are never negative.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString plcText(const QString& host, int port, bool tcp, const QString& maker) {
    return QStringLiteral("%1:%2/%3 %4").arg(host).arg(port).arg(tcp ? QStringLiteral("tcp") : QStringLiteral("udp"), maker);
}

QString resultText(bool replied, std::uint16_t endCode) {
    if (!replied) return QStringLiteral("no reply");
    if (endCode == 0) return QStringLiteral("ok");
    // The width 4 is a minimum with zero fill: 0x1F gives "001F", and toUpper turns "c051" into
    // "C051".
    return QStringLiteral("%1").arg(endCode, 4, 16, QLatin1Char('0')).toUpper();
}

const char* kindText(WriteKind kind) {
    switch (kind) {
    case WriteKind::Bit: return "bit";
    case WriteKind::Word: return "word";
    case WriteKind::Undo: return "undo";
    }
    // Reached only by a value outside the three enumerators.
    return "word";
}

QString journalLine(const JournalEntry& e) {
    // The fields are in kJournalHeader's order. Old prefers oldText, then oldWord, then an empty
    // field for an unknown word; new prefers newText over newWord.
    const QStringList fields = {journalTime(e.time),
                                e.plc,
                                e.device,
                                !e.oldText.isEmpty() ? e.oldText
                                : e.oldWord          ? QString::number(*e.oldWord)
                                                     : QString(),
                                !e.newText.isEmpty() ? e.newText : QString::number(e.newWord),
                                QString::fromLatin1(kindText(e.kind)),
                                e.result,
                                e.rawOld,
                                e.rawNew};
    QStringList quoted;
    for (const QString& field : fields) quoted << csvField(field);
    return quoted.join(u',');
}

QString rotatedJournalPath(const QString& journalPath, const QDate& date) {
    const QFileInfo info(journalPath);
    const QString stem = info.path() + u'/' + info.completeBaseName() + u'-' + date.toString(Qt::ISODate);
    const QString suffix = u'.' + info.suffix();
    QString candidate = stem + suffix;
    // When stem.csv exists, stem-2.csv, stem-3.csv and so on are tried, and the first free name is
    // used.
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = stem + QStringLiteral("-%1").arg(n) + suffix;
    return candidate;
}

WriteJournal::WriteJournal(QString path, qint64 rotateBytes) : path_(std::move(path)), rotateBytes_(rotateBytes) {}

bool WriteJournal::begunShort() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // trimmed() drops the CR LF, so a header written by append() compares equal.
    return file.readLine(256).trimmed() == QByteArray(kShortJournalHeader);
}

QString WriteJournal::rotateIfFull() {
    const QFileInfo info(path_);
    // A missing file is never renamed. The short-header check is read only when the file is under
    // the size limit.
    if (!info.exists() || (info.size() < rotateBytes_ && !begunShort())) return {};
    const QString aside = rotatedJournalPath(path_, QDate::currentDate());
    // On failure the journal stays at path_ and keeps growing.
    if (!QFile::rename(path_, aside)) return QStringLiteral("%1 could not be renamed to %2").arg(path_, aside);
    return {};
}

QString WriteJournal::append(const JournalEntry& entry) {
    // A journal that cannot be put aside goes on growing: the line matters more.
    rotateIfFull();
    QFile file(path_);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return file.errorString();
    QByteArray bytes;
    // Append mode alone would not let the last byte be read back, so the file is opened ReadWrite
    // too. Writes still go to the end.
    const qint64 size = file.size();
    if (size == 0) {
        bytes += kJournalHeader;
        bytes += "\r\n";
    } else if (file.seek(size - 1)) {
        const QByteArray last = file.read(1);
        // If the seek fails, no break is added.
        if (last != "\n") bytes += "\r\n";  // the line a power cut left unfinished ends here
    }
    bytes += journalLine(entry).toUtf8();
    bytes += "\r\n";
    // A short write is reported as an error even though part of the line may already be in the
    // file.
    if (file.write(bytes) != bytes.size()) return file.errorString();
    if (!syncToDisk(file)) return file.errorString().isEmpty() ? QStringLiteral("flush failed") : file.errorString();
    return {};
}

}  // namespace morvek::files
