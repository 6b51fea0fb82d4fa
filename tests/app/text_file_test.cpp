// Line files: any line ending and byte order mark on reading; BOM + CR LF and
// an atomic replace on writing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "app/settings_file.h"
#include "app/text_file.h"
#include "support/full_disk.h"
#include "support/qt_printers.h"

namespace {

using morvek::files::splitLines;

// CR LF counts as one break, while a lone LF or CR each ends a line; for "a\r\n\nb\rc" that gives
// "a", then "", then "b", and the unterminated "c" is kept; a final terminator adds no empty line,
// and only the first BOM is stripped.
TEST(SplitLinesTest, AnyLineEndingWithOrWithoutByteOrderMark) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"CR LF with BOM", QByteArray("\xEF\xBB\xBF" "a\r\nb\r\n"), {"a", "b"}},
        {"LF without BOM", "a\nb\n", {"a", "b"}},
        {"CR only", "a\rb", {"a", "b"}},
        {"mixed, last line unterminated", "a\r\n\nb\rc", {"a", "", "b", "c"}},
        {"empty lines kept in place", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty file", "", {}},
        {"only a BOM", "\xEF\xBB\xBF", {}},
        {"a second BOM is a character", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\n", {QString(QChar(0xFEFF)) + "a"}},
        {"UTF-8 text", "P1;D100:5\r\n\xE4\xB8\x89\xE8\x8F\xB1\r\n", {"P1;D100:5", "三菱"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.bytes), c.lines) << c.name;
}

// Each line, the last and the empty ones included, is followed by CR LF after a single leading
// BOM, and splitLines turns that output back into the same list, empty middle line included.
TEST(JoinLinesTest, WritesByteOrderMarkAndCrLf) {
    EXPECT_EQ(morvek::files::joinLines({"a", "", "三菱"}), QByteArray("\xEF\xBB\xBF" "a\r\n\r\n\xE4\xB8\x89\xE8\x8F\xB1\r\n"));
    EXPECT_EQ(splitLines(morvek::files::joinLines({"x", "", "y"})), QStringList({"x", "", "y"}));
}

// Empty input counts as valid; sequences cut short, overlong, encoding surrogates, above U+10FFFF
// or starting with a stray continuation byte are rejected, and a leading BOM does not make the
// junk after it pass.
TEST(Utf8CheckTest, OnlyValidUtf8Passes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII", "P1;D100:5\r\n", true},
        {"Japanese UTF-8 with BOM", "\xEF\xBB\xBF\xE4\xB8\x89\xE8\x8F\xB1", true},
        {"empty", "", true},
        {"Shift-JIS", "\x8E\x4F\x95\x48", false},
        {"Latin-1 byte", "caf\xE9", false},
        {"sequence cut at the end", "ok\xE4\xB8", false},
        {"overlong slash", "\xC0\xAF", false},
        {"UTF-16 surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"stray continuation byte", "a\x80" "b", false},
        {"BOM then junk", "\xEF\xBB\xBF\xFF\xFE", false},
    };
    for (const Case& c : cases) EXPECT_EQ(morvek::files::isValidUtf8(c.bytes), c.valid) << c.name;
}

// splitLinesBestEffort always returns lines: when a Shift_JIS decoder exists it is used, and
// otherwise undecodable bytes become replacement characters, while LF and CR LF still split the
// lines.
TEST(BestEffortLinesTest, ShiftJisIsShownAsJapaneseAndJunkWithReplacements) {
    // Junk first: decoding it leaves nothing behind for the next file.
    morvek::files::splitLinesBestEffort("\xFF\x00\x81");
    // "三菱" and "D100" in Shift-JIS, CR LF.
    const QStringList shiftJis = morvek::files::splitLinesBestEffort("\x8E\x4F\x95\x48\r\nD100\r\n");
    ASSERT_EQ(shiftJis.size(), 2);
    if (QStringDecoder("Shift_JIS").isValid()) {
        EXPECT_EQ(shiftJis[0], "三菱");
    }
    EXPECT_EQ(shiftJis[1], "D100");

    // 0x80 then 0xA0 is neither UTF-8 nor Shift-JIS.
    const QStringList junk = morvek::files::splitLinesBestEffort("ab\x80\xA0\nc");
    ASSERT_EQ(junk.size(), 2);
    EXPECT_TRUE(junk[0].startsWith("ab"));
    EXPECT_TRUE(junk[0].contains(QChar::ReplacementCharacter));
    EXPECT_EQ(junk[1], "c");
}

class ReadLinesCheckedTest : public ::testing::Test {
protected:
    // Every path resolves inside the temporary folder, which is removed with the fixture.
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
    // Uses ASSERT, so on an open failure it returns early from this void helper and the test is
    // marked failed.
    void write(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

// Only Missing and Read count as faithful, and exactly those carry an empty reason; lines are
// compared only for faithful results, because what other statuses hold is not relied on.
TEST_F(ReadLinesCheckedTest, OnlyAMissingOrFaithfullyReadFileMayBeWrittenBack) {
    using morvek::files::ReadStatus;
    write("good.txt", "\xEF\xBB\xBF" "a\r\nb\r\n");
    write("sjis.txt", "\x8E\x4F\x95\x48\r\n");
    write("binary.txt", QByteArray("\x00\xFF\xFE\x01\x80", 5));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    // The link exists as a name but points at nothing, so opening it fails even though the name is
    // present.
    ASSERT_TRUE(QFile::link(path("nowhere.txt"), path("dangling.txt")));
    // mkfifo returns 0 on success; the pipe is a special file that the reader must classify
    // without opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.txt")).constData(), 0600), 0);
    struct Case {
        const char* file;
        ReadStatus status;
        QStringList lines;
    };
    const Case cases[] = {
        {"missing.txt", ReadStatus::Missing, {}},
        {"good.txt", ReadStatus::Read, {"a", "b"}},
        {"sjis.txt", ReadStatus::NotUtf8, {}},
        {"binary.txt", ReadStatus::NotUtf8, {}},
        {"folder.txt", ReadStatus::Unreadable, {}},
        {"dangling.txt", ReadStatus::Unreadable, {}},
        {"pipe.txt", ReadStatus::Unreadable, {}},  // never opened: it would block
    };
    for (const Case& c : cases) {
        const auto result = morvek::files::readLinesChecked(path(c.file));
        EXPECT_EQ(result.status, c.status) << c.file;
        const bool faithful = c.status == ReadStatus::Missing || c.status == ReadStatus::Read;
        EXPECT_EQ(result.faithful(), faithful) << c.file;
        EXPECT_EQ(result.reason.isEmpty(), faithful) << c.file;
        if (faithful) {
            EXPECT_EQ(result.lines, c.lines) << c.file;
        }
    }
}

// The injected reader consumes some bytes and then reports failure; the result must be Unreadable
// with no lines, so a partial read is never taken for the whole file and later written back short.
TEST_F(ReadLinesCheckedTest, AReadErrorPartWayIsUnreadableNotShort) {
    write("history.txt", "P1;D100:5\r\nP1;D101:0\r\n");
    auto failingRead = [](QIODevice& device) -> std::optional<QByteArray> {
        device.read(4);
        return std::nullopt;
    };
    const auto result = morvek::files::readLinesChecked(path("history.txt"), failingRead);
    EXPECT_EQ(result.status, morvek::files::ReadStatus::Unreadable);
    EXPECT_FALSE(result.faithful());
    EXPECT_TRUE(result.lines.isEmpty());
}

class AtomicWriteTest : public ::testing::Test {
protected:
    QString target() const { return QDir(dir.path()).filePath("FMorvekPLC1.txt"); }
    // Returns "<missing>" when the target cannot be opened, so a deleted file fails the comparison
    // instead of matching empty contents.
    QByteArray contents() const {
        QFile f(target());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// The second call replaces the first file's contents entirely, with a BOM first and CR LF after
// each line, and does not append to them.
TEST_F(AtomicWriteTest, ReplacesTheFile) {
    ASSERT_EQ(morvek::files::writeLinesAtomic(target(), {"old"}), "");
    ASSERT_EQ(morvek::files::writeLinesAtomic(target(), {"new", "lines"}), "");
    EXPECT_EQ(contents(), QByteArray("\xEF\xBB\xBFnew\r\nlines\r\n"));
}

// The disk fills up at each step of a save in turn; the step before the rename
// that fails must leave the old file byte for byte and no temporary file.
TEST_F(AtomicWriteTest, AFailingStepLeavesTheOldFileIntact) {
    using morvek::files::SaveSteps;
    ASSERT_EQ(morvek::files::writeLinesAtomic(target(), {"old 1", "old 2"}), "");
    const QByteArray before = contents();
    struct Case {
        const char* name;
        SaveSteps steps;
    };
    // Writes half the bytes and then reports failure, leaving a partly written temporary file that
    // the save has to discard.
    SaveSteps writeHalf;
    writeHalf.write = [](QIODevice& device, const QByteArray& bytes) {
        device.write(bytes.left(bytes.size() / 2));
        return false;
    };
    SaveSteps closeFails;
    // Really closes the file and then reports failure, so a close error must abort the save even
    // though the bytes reached the file.
    closeFails.close = [](QFileDevice& file) {
        file.close();
        return false;
    };
    const Case cases[] = {{"write fails part way", writeHalf},
                          {"the real write is buffered, the real flush meets a full disk", fullDiskSaveSteps()},
                          {"close fails", closeFails}};
    // Each case needs a non-empty error, the old bytes unchanged and no file but the target left
    // in the folder.
    for (const Case& c : cases) {
        const QString error = morvek::files::writeLinesAtomic(target(), {"new 1", "new 2", "new 3"}, c.steps);
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(contents(), before) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"FMorvekPLC1.txt"}))
            << c.name << ": no temporary left";
    }
}

// Saving through the link must replace the target and leave the link a link, and the new file
// keeps the target's owner-only permissions and gains no read access for group or others.
TEST_F(AtomicWriteTest, KeepsThePermissionsAndFollowsALink) {
    ASSERT_EQ(morvek::files::writeLinesAtomic(target(), {"old"}), "");
    ASSERT_TRUE(QFile::setPermissions(target(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString link = QDir(dir.path()).filePath("link.txt");
    ASSERT_TRUE(QFile::link(target(), link));
    ASSERT_EQ(morvek::files::writeLinesAtomic(link, {"through the link"}), "");
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_EQ(contents(), QByteArray("\xEF\xBB\xBFthrough the link\r\n"));
    const QFileDevice::Permissions kept = QFile::permissions(target());
    EXPECT_TRUE(kept & QFileDevice::WriteOwner);
    EXPECT_FALSE(kept & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) << "not opened to others";
}

// A missing parent folder makes the save fail with a non-empty error.
TEST_F(AtomicWriteTest, AFolderThatDoesNotExistIsReported) {
    const QString path = QDir(dir.path()).filePath("missing/FMorvekPLC1.txt");
    EXPECT_FALSE(morvek::files::writeLinesAtomic(path, {"x"}).isEmpty());
}

// Fields beyond the lines present stay unset; a third line sets tcp to true only when it is
// exactly "TCP1ON", so a trailing space or lower case gives false, and with only two lines tcp
// stays unset.
TEST(SettingsLinesTest, ShortFileKeepsDefaultsAndTransportIsALiteral) {
    using morvek::settings::parse;
    const auto three = parse({"192.168.0.10", "5000", "TCP1ON"});
    EXPECT_EQ(three.host, "192.168.0.10");
    EXPECT_EQ(three.port, "5000");
    EXPECT_EQ(three.tcp, true);
    EXPECT_FALSE(three.makerCode.has_value());
    EXPECT_FALSE(three.startDevice.has_value());
    for (int n = 1; n <= RowCount; ++n) EXPECT_FALSE(three.rows[n].has_value());

    for (const char* word : {"tcp1on", "TCP1ON ", "", "TCP1OFF", "yes"})
        EXPECT_EQ(parse({"", "", word}).tcp, false) << word;
    EXPECT_FALSE(parse({"a", "b"}).tcp.has_value());

    QStringList long_;
    for (int i = 1; i <= 30; ++i) long_ << QStringLiteral("L%1").arg(i);
    const auto full = parse(long_);
    EXPECT_EQ(full.rows[1], "L6");
    EXPECT_EQ(full.rows[16], "L21");
}

// Without a format line, compose emits exactly 21 lines: the transport word at index 2 and row 16
// last, at index 20.
TEST(SettingsLinesTest, ComposeWritesExactlyTwentyOneLines) {
    morvek::settings::Snapshot s;
    s.host = "10.0.0.1";
    s.tcp = false;
    s.rows[16] = "D15";
    const QStringList lines = morvek::settings::compose(s);
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "10.0.0.1");
    EXPECT_EQ(lines[2], "TCP1OFF");
    EXPECT_EQ(lines[20], "D15");
    s.tcp = true;
    EXPECT_EQ(morvek::settings::compose(s)[2], "TCP1ON");
}

// Setting formatLine adds a 22nd line that parse reads back; rows still come from their usual
// lines, and cutting the list back to 21 lines leaves formatLine unset.
TEST(SettingsLinesTest, LineTwentyTwoKeepsTheRowsFormatsAndOnlyWhenOneIsNotU16) {
    morvek::settings::Snapshot s;
    s.rows[1] = "D100";
    s.formatLine = "S16,U16,U32";
    const QStringList lines = morvek::settings::compose(s);
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[21], "S16,U16,U32");
    const auto back = morvek::settings::parse(lines);
    EXPECT_EQ(back.formatLine, "S16,U16,U32");
    EXPECT_EQ(back.rows[1], "D100");
    // An older file of 21 lines names no format.
    EXPECT_FALSE(morvek::settings::parse(lines.mid(0, 21)).formatLine.has_value());
}

// The start device goes only to the maker whose code is given; the others keep their defaults of
// X0 and 0, and an empty code leaves all three at their defaults.
TEST(SettingsLinesTest, StartDeviceGoesToTheNamedMakerOnly) {
    struct Case {
        const char* maker;
        const char* mitsubishi;
        const char* keyence;
        const char* omron;
    };
    const Case cases[] = {
        {"BK", "X0", "X100", "0"},
        {"BM", "X100", "X0", "0"},
        {"BO", "X0", "X0", "X100"},
        {"", "X0", "X0", "0"},
    };
    for (const Case& c : cases) {
        const auto s = morvek::settings::startDevicesFor("X100", c.maker);
        EXPECT_EQ(s.mitsubishi, c.mitsubishi) << c.maker;
        EXPECT_EQ(s.keyence, c.keyence) << c.maker;
        EXPECT_EQ(s.omron, c.omron) << c.maker;
    }
}

}  // namespace
