#pragma once
// The write journal: journal.csv in the data folder, one line for every write
// the panel sends to a PLC, so the operator (and other tools) can see what was
// written, where and when, and what the PLC said. Lines are only ever appended,
// each one flushed to the disk before the call returns; the file is never
// rewritten. The history file stays the undo list; this is the record.
//
// The line format is pure (csvField, journalTime, journalLine); WriteJournal
// does the file work. Threads: any, one caller at a time per WriteJournal.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace morvek::files {

inline constexpr char kJournalFileName[] = "journal.csv";
inline constexpr char kJournalHeader[] = "time,plc,device,old,new,kind,result,raw_old,raw_new";
// The header of journals begun before the raw words had their columns: such a journal is put
// aside (as a full one is) before the first line of the longer form would go into it.
inline constexpr char kShortJournalHeader[] = "time,plc,device,old,new,kind,result";
// A journal this large is put aside (renamed with the date) and a new one begun.
inline constexpr qint64 kJournalRotateBytes = 10 * 1024 * 1024;

enum class WriteKind { Bit, Word, Undo };

// One write the panel sent and what came of it.
struct JournalEntry {
    QDateTime time;       // local time of the outcome
    QString plc;          // plcText(): where the write went
    QString device;       // the device text of the row, as the operator typed it
    std::optional<int> oldWord;  // the word before the write as the panel knew it; none: unknown (empty field)
    int newWord = 0;      // the word written
    WriteKind kind = WriteKind::Word;
    QString result;       // resultText(): "ok", the PLC's end code, or "no reply"
    // A value of two words (32-bit, float): old and new as the row's format shows them, in place of
    // oldWord and newWord, and the raw words in the device's order ("57920 1"). Empty for one word.
    QString oldText = {};
    QString newText = {};
    QString rawOld = {};
    QString rawNew = {};
};

// A field quoted as RFC 4180 asks: in double quotes, inner quotes doubled,
// when it holds a comma, a quote, CR or LF; unchanged otherwise.
QString csvField(const QString& text);

// ISO 8601 with milliseconds and the time's UTC offset (the caller gives
// local time): "2026-12-13T09:05:07.042+09:00".
QString journalTime(const QDateTime& time);

// "host:port/tcp Mitsubishi", "host:port/udp Omron".
QString plcText(const QString& host, int port, bool tcp, const QString& maker);

// "ok" for no end code, the end code as four upper-case hex digits ("C051"),
// or "no reply" when nothing usable came back.
QString resultText(bool replied, std::uint16_t endCode);

const char* kindText(WriteKind kind);

// One line of the file, without its line break.
QString journalLine(const JournalEntry& entry);

// The name a full journal is put aside under: "journal-2026-12-13.csv", or
// "journal-2026-12-13-2.csv" and on when that one exists already.
QString rotatedJournalPath(const QString& journalPath, const QDate& date);

class WriteJournal {
public:
    // rotateBytes: size from which the next append begins a new file.
    explicit WriteJournal(QString path, qint64 rotateBytes = kJournalRotateBytes);

    // Appends one line and flushes it to the disk. A new (or empty) file gets
    // the header first; a file whose last line was cut short (a power cut) gets
    // its line ended first, so the new line stands on its own. Returns an empty
    // text when the line is on the disk, else the reason it is not.
    QString append(const JournalEntry& entry);

    QString path() const { return path_; }

private:
    QString rotateIfFull();
    bool begunShort() const;

    QString path_;
    qint64 rotateBytes_;
};

}  // namespace morvek::files
