// The write journal: its line format, and a file that is only ever appended,
// line by line, put aside when full, and never silently lost.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/write_journal.h"
#include "support/qt_printers.h"

namespace {

using namespace morvek::files;

// Builds one fixed wall-clock time at a UTC offset given in seconds, with a chosen millisecond, so
// that the offset and the millisecond formatting of journalTime can be checked one at a time.
QDateTime at(int offsetSeconds, int ms = 42) {
    return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7, ms), QTimeZone(offsetSeconds));
}

JournalEntry entry(const QString& device, int oldWord, int newWord, WriteKind kind, const QString& result) {
    return JournalEntry{at(9 * 3600), QStringLiteral("127.0.0.1:5000/tcp Mitsubishi"), device, oldWord, newWord,
                        kind, result};
}

// Returns "(missing)" when the file cannot be opened. A put-aside file that was never made then
// fails an equality check instead of matching an empty expectation.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(WriteJournalFormat, FieldsTimesResultsAndLines) {
    // Each pair is an input and the field expected from it. Quoting happens only for a comma, a
    // quote, LF or CR, and inner quotes are doubled; empty text stays empty rather than becoming
    // "".
    const std::pair<QString, QString> fields[] = {
        {"D100", "D100"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& [text, quoted] : fields) EXPECT_EQ(csvField(text), quoted) << text.toStdString();

    // Milliseconds are always three digits and the offset is always ±hh:mm, even at zero. For
    // example, an offset of −12600 s prints as -03:30 and millisecond 5 prints as .005.
    EXPECT_EQ(journalTime(at(9 * 3600)), "2026-12-13T09:05:07.042+09:00");
    EXPECT_EQ(journalTime(at(-(3 * 3600 + 30 * 60), 5)), "2026-12-13T09:05:07.005-03:30");
    EXPECT_EQ(journalTime(at(0, 999)), "2026-12-13T09:05:07.999+00:00");

    // End code 0 gives "ok", and any other code gives four uppercase hex digits with leading zeros
    // (0x0401 → 0401). With no reply at all, the code is ignored.
    EXPECT_EQ(resultText(true, 0), "ok");
    EXPECT_EQ(resultText(true, 0xC051), "C051");
    EXPECT_EQ(resultText(true, 0x0401), "0401");
    EXPECT_EQ(resultText(false, 0), "no reply");

    // Host, port, lowercase transport and maker are joined, with the transport after a slash and
    // the maker after a space.
    EXPECT_EQ(plcText("192.168.3.39", 9600, false, "Omron"), "192.168.3.39:9600/udp Omron");
    EXPECT_EQ(journalLine(entry("D100", 256, 257, WriteKind::Bit, "ok")),
              "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D100,256,257,bit,ok,,");
    // An unknown old word leaves its column empty but keeps it, so the line still has nine
    // columns.
    JournalEntry unknownBefore = entry("D7", 0, 3, WriteKind::Word, "ok");
    unknownBefore.oldWord.reset();
    EXPECT_EQ(journalLine(unknownBefore), "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D7,,3,word,ok,,");
    // The device holding a comma comes out quoted, which shows that journalLine passes each field
    // through csvField.
    EXPECT_EQ(journalLine(entry("W1,0", 5, 0, WriteKind::Undo, "no reply")),
              "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,\"W1,0\",5,0,undo,no reply,,");
    // Two words: old and new as the row shows them, the raw words in the last two columns.
    JournalEntry pair = entry("D100", 0, 0, WriteKind::Word, "ok");
    // The set texts replace the numeric words in the old and new columns (the words given were 0).
    // The raw columns carry the two words exactly as given.
    pair.oldText = "-70000";
    pair.newText = "123456";
    pair.rawOld = "60536 65534";
    pair.rawNew = "57920 1";
    EXPECT_EQ(journalLine(pair),
              "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D100,-70000,123456,word,ok,60536 65534,57920 1");
}

// Each test gets its own temporary directory, and path resolves a name inside it, so files never
// carry over between tests.
class WriteJournalFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

TEST_F(WriteJournalFile, AppendsUnderOneHeaderAndEndsALineCutShort) {
    WriteJournal journal(path("journal.csv"));
    // append reports success as an empty string and failure as an error text, which is why each
    // call is asserted equal to "".
    ASSERT_EQ(journal.append(entry("D100", 0, 1, WriteKind::Bit, "ok")), "");
    ASSERT_EQ(journal.append(entry("D101", 7, 300, WriteKind::Word, "C051")), "");
    // The header appears once, before the first line, and every line ends in CRLF.
    const QByteArray two = "time,plc,device,old,new,kind,result,raw_old,raw_new\r\n"
                           "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D100,0,1,bit,ok,,\r\n"
                           "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D101,7,300,word,C051,,\r\n";
    EXPECT_EQ(contents(path("journal.csv")), two);

    // A power cut in the middle of a line: the next line starts on its own.
    {
        QFile f(path("journal.csv"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("2026-12-13T09:05:08.000+09:00,127.0.0.1:50");
    }
    ASSERT_EQ(journal.append(entry("D102", 1, 0, WriteKind::Undo, "ok")), "");
    EXPECT_TRUE(contents(path("journal.csv"))
                    .endsWith("127.0.0.1:50\r\n"
                              "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D102,1,0,undo,ok,,\r\n"));

    // An empty file left by someone gets its header.
    QFile(path("empty.csv")).open(QIODevice::WriteOnly);
    // An existing zero-length file is treated as new and gets the header before its first line.
    WriteJournal empty(path("empty.csv"));
    ASSERT_EQ(empty.append(entry("D1", 0, 1, WriteKind::Bit, "ok")), "");
    EXPECT_TRUE(contents(path("empty.csv")).startsWith("time,plc,device,old,new,kind,result,raw_old,raw_new\r\n2026-"));
}

TEST_F(WriteJournalFile, AFullJournalIsPutAsideWithItsDateAndANewOneBegun) {
    // The header is 53 bytes and each line here is 77, so the file holds 130 bytes after one line
    // and 207 after two.
    const qint64 limit = 150;  // past it after two lines
    WriteJournal journal(path("journal.csv"), limit);
    ASSERT_EQ(journal.append(entry("D1", 0, 1, WriteKind::Bit, "ok")), "");
    ASSERT_EQ(journal.append(entry("D2", 0, 1, WriteKind::Bit, "ok")), "");  // now past the limit
    const QByteArray full = contents(path("journal.csv"));
    ASSERT_GE(full.size(), limit);

    // The size is checked before writing. The append that crosses the limit still lands in the old
    // file (D2 is in it), and only the next append, D3, moves the file aside and starts a new one.
    ASSERT_EQ(journal.append(entry("D3", 0, 1, WriteKind::Bit, "ok")), "");
    // The put-aside name is the journal's name plus today's local date in ISO form.
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(contents(path("journal-" + day + ".csv")), full) << "put aside whole, not rewritten";
    const QByteArray fresh = contents(path("journal.csv"));
    EXPECT_TRUE(fresh.startsWith("time,plc,device,old,new,kind,result,raw_old,raw_new\r\n"));
    EXPECT_TRUE(fresh.contains(",D3,"));
    EXPECT_FALSE(fresh.contains(",D1,"));

    // Full again the same day: the second one aside does not replace the first.
    ASSERT_EQ(journal.append(entry("D4", 0, 1, WriteKind::Bit, "ok")), "");
    // After D3 the new file holds 130 bytes and D4 brings it to 207, so D5 puts it aside. The
    // dated name is already taken, so it gets a -2 suffix, and the first file aside is left
    // unchanged.
    ASSERT_EQ(journal.append(entry("D5", 0, 1, WriteKind::Bit, "ok")), "");
    EXPECT_EQ(contents(path("journal-" + day + ".csv")), full);
    EXPECT_TRUE(contents(path("journal-" + day + "-2.csv")).contains(",D4,"));
    EXPECT_TRUE(contents(path("journal.csv")).contains(",D5,"));
}

TEST_F(WriteJournalFile, AJournalBegunUnderTheSevenColumnHeaderIsPutAsideAndANewOneBegun) {
    // A header without the raw_old and raw_new columns is put aside on the first append, however
    // small the file is. Lines with seven and nine columns then never share one file.
    const QByteArray old = "time,plc,device,old,new,kind,result\r\n"
                           "2026-12-13T09:05:07.042+09:00,127.0.0.1:5000/tcp Mitsubishi,D1,0,1,bit,ok\r\n";
    {
        QFile f(path("journal.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    WriteJournal journal(path("journal.csv"));
    ASSERT_EQ(journal.append(entry("D2", 0, 1, WriteKind::Bit, "ok")), "");
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(contents(path("journal-" + day + ".csv")), old) << "put aside whole, not rewritten";
    EXPECT_TRUE(contents(path("journal.csv")).startsWith("time,plc,device,old,new,kind,result,raw_old,raw_new\r\n2026-"));
    // The new file made by that move is then kept, and later appends add to it.
    ASSERT_EQ(journal.append(entry("D3", 0, 1, WriteKind::Bit, "ok")), "");
    EXPECT_TRUE(contents(path("journal.csv")).contains(",D2,") && contents(path("journal.csv")).contains(",D3,"));
}

TEST_F(WriteJournalFile, AJournalThatCannotBeWrittenSaysWhy) {
    // A folder below a regular file takes no file, whoever runs the test.
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The journal's folder cannot be created under a regular file. append must return an error
    // text rather than drop the line with no word.
    WriteJournal journal(path("file/journal.csv"));
    EXPECT_NE(journal.append(entry("D1", 0, 1, WriteKind::Bit, "ok")), "");
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(path("journal.csv")));
    WriteJournal folder(path("journal.csv"));
    EXPECT_NE(folder.append(entry("D1", 0, 1, WriteKind::Bit, "ok")), "");
}

}  // namespace
