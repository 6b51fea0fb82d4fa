// The device-set file: 196 lines written, 173..196 loaded as far as they go,
// refusals that apply nothing, and the atomic save.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "input/device_set_file.h"
#include "support/qt_printers.h"

namespace {

namespace ds = morvek::deviceset;
using ds::LoadOutcome;

// Each row holds D followed by page*100+row; for example, page 10 row 16 gives D1016. Page 1 row
// 11 is left empty.
ds::DeviceSet sampleSet() {
    ds::DeviceSet set;
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row) set.pages[page][row] = QStringLiteral("D%1").arg(page * 100 + row);
    set.pages[1][11] = "";
    set.pages[3][2] = "W1F:A";  // a colon in the device text survives
    set.plc1Host = "192.168.0.10";
    set.plc1Port = "5000";
    set.plc1Maker = "BO";
    set.plc2Host = "192.168.0.11";
    set.plc2Port = "5001";
    set.plc2Maker = "BM2";
    set.sinbOn = true;
    set.tcp1On = true;
    set.tcp2On = false;
    // PLC2 rows are X followed by the row number in upper-case hexadecimal, so row 10 gives XA and
    // row 16 gives X10.
    for (int row = 1; row <= RowCount; ++row) set.plc2Rows[row] = QStringLiteral("X%1").arg(row, 0, 16).toUpper();
    return set;
}

TEST(DeviceSetComposeTest, WritesTheOneHundredNinetySixLines) {
    const QStringList lines = ds::compose(sampleSet());
    ASSERT_EQ(lines.size(), 196);
    EXPECT_EQ(lines[0], "PAGE:1");
    EXPECT_EQ(lines[1], "1:D101");
    // Index 11 is row 11 of page 1, because index 0 holds the page header.
    EXPECT_EQ(lines[11], "11:") << "an empty row keeps its number";
    EXPECT_EQ(lines[17], "PAGE:2");
    // pageLine returns a line number counted from 1, hence the minus one when indexing.
    EXPECT_EQ(lines[ds::pageLine(10) - 1], "PAGE:10");
    EXPECT_EQ(lines[169], "16:D1016");
    EXPECT_EQ(lines.mid(170, 10), QStringList({"192.168.0.10", "5000", "BO", "192.168.0.11", "5001", "BM2", "SINBON",
                                               "TCP1ON", "TCP2OFF", "PLC2:"}));
    EXPECT_EQ(lines[180], "1:X1");
    EXPECT_EQ(lines[195], "16:X10");
    const QByteArray bytes = morvek::files::joinLines(lines);
    // joinLines writes a UTF-8 byte order mark first and ends every line with CRLF, the last line
    // included.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFPAGE:1\r\n"));
    EXPECT_TRUE(bytes.endsWith("16:X10\r\n"));
}

TEST(DeviceSetComposeTest, TheRowsFormatsFollowTheLastLineOnlyWhenOneIsNotU16) {
    ds::DeviceSet set = sampleSet();
    // A format line that is set adds a 197th line. The loader reads it back, and the PLC2 rows
    // before it still load.
    set.formatLine = "S16,F32R";
    const QStringList lines = ds::compose(set);
    ASSERT_EQ(lines.size(), 197);
    EXPECT_EQ(lines[196], "S16,F32R");
    const ds::LoadResult loaded = ds::parseBytes(morvek::files::joinLines(lines));
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(loaded.set.formatLine, "S16,F32R");
    EXPECT_EQ(loaded.set.plc2Rows->at(16), "X10");
    // A set of 196 lines (every older one) has none.
    EXPECT_TRUE(ds::parseLines(lines.mid(0, 196)).set.formatLine.isEmpty());
}

TEST(DeviceSetComposeTest, NoMakerWritesNotAndNoPlc2Devices) {
    ds::DeviceSet set = sampleSet();
    set.plc1Maker = ds::kNoMaker;
    set.plc2Maker = ds::kNoMaker;
    const QStringList lines = ds::compose(set);
    EXPECT_EQ(lines[172], "NOT");
    EXPECT_EQ(lines[175], "NOT");
    for (int row = 1; row <= RowCount; ++row) EXPECT_EQ(lines[179 + row], QStringLiteral("%1:NOT").arg(row));
}

TEST(DeviceSetLoadTest, SavedSetLoadsBackWhole) {
    const ds::DeviceSet set = sampleSet();
    const ds::LoadResult loaded = ds::parseBytes(morvek::files::joinLines(ds::compose(set)));
    ASSERT_EQ(loaded.outcome, LoadOutcome::Loaded);
    const ds::LoadedSet& l = loaded.set;
    EXPECT_EQ(l.pages, set.pages);
    EXPECT_EQ(l.plc1Host, set.plc1Host);
    EXPECT_EQ(l.plc1Port, set.plc1Port);
    EXPECT_EQ(l.plc1Maker, set.plc1Maker);
    EXPECT_EQ(l.plc2Host, set.plc2Host);
    EXPECT_EQ(l.plc2Port, set.plc2Port);
    EXPECT_EQ(l.plc2Maker, set.plc2Maker);
    EXPECT_EQ(l.sinbOn, true);
    EXPECT_EQ(l.tcp1On, true);
    EXPECT_EQ(l.tcp2On, false);
    ASSERT_TRUE(l.plc2Rows.has_value());
    EXPECT_EQ(*l.plc2Rows, set.plc2Rows);
}

// A file cut after n lines loads exactly the items of the lines it has.
TEST(DeviceSetLoadTest, ShortFilesLoadWhatTheyHave) {
    const QStringList full = ds::compose(sampleSet());
    struct Case {
        int lines;
        LoadOutcome outcome;
        bool plc2Address, plc2Maker, switches, plc2Rows;
    };
    const Case cases[] = {
        {0, LoadOutcome::TooShort, false, false, false, false},
        {172, LoadOutcome::TooShort, false, false, false, false},
        {173, LoadOutcome::Loaded, false, false, false, false},
        {175, LoadOutcome::Loaded, true, false, false, false},
        {180, LoadOutcome::Loaded, true, true, true, false},
        {195, LoadOutcome::Loaded, true, true, true, false},
        {196, LoadOutcome::Loaded, true, true, true, true},
        {200, LoadOutcome::Loaded, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        QStringList lines = full.mid(0, c.lines);
        while (lines.size() < c.lines) lines << "extra";
        const ds::LoadResult r = ds::parseLines(lines);
        ASSERT_EQ(r.outcome, c.outcome);
        // Neither a loaded file nor a file too short to load produces a message.
        EXPECT_EQ(ds::loadProblemMessage("a.txt", r), "") << "loaded or ignored without a message";
        if (r.outcome != LoadOutcome::Loaded) continue;
        EXPECT_EQ(r.set.pages[10][16], "D1016");
        EXPECT_EQ(r.set.plc1Host, "192.168.0.10");
        EXPECT_EQ(r.set.plc1Maker, "BO");
        EXPECT_EQ(r.set.plc2Host.has_value(), c.plc2Address);
        EXPECT_EQ(r.set.plc2Port.has_value(), c.plc2Address);
        EXPECT_EQ(r.set.plc2Maker.has_value(), c.plc2Maker);
        EXPECT_EQ(r.set.sinbOn.has_value(), c.switches);
        EXPECT_EQ(r.set.tcp2On.has_value(), c.switches);
        EXPECT_EQ(r.set.plc2Rows.has_value(), c.plc2Rows);
    }
}

TEST(DeviceSetLoadTest, GarbageIsRefusedWithAMessage) {
    const QStringList good = ds::compose(sampleSet());
    struct Case {
        const char* name;
        QByteArray bytes;
        LoadOutcome outcome;
    };
    QStringList pageTwo = good;
    pageTwo[0] = "PAGE:2";
    QStringList badMaker = good;
    badMaker[172] = "bm";
    // A 20-line file with the wrong first line is reported as NotPageOne, not TooShort.
    QStringList shortWrongFirst = good.mid(0, 20);
    shortWrongFirst[0] = "192.168.0.1";
    QByteArray huge = morvek::files::joinLines(good);
    // Appending kMaxFileBytes bytes puts the file over the limit whatever the rest of it holds.
    huge.append(QByteArray(ds::kMaxFileBytes, 'x'));
    QByteArray notUtf8 = morvek::files::joinLines(good);
    // The bytes put in place of the device text are not valid UTF-8.
    notUtf8.replace("D101", "D\x8E\x4F");
    const Case cases[] = {
        {"line 1 is not PAGE:1", morvek::files::joinLines(pageTwo), LoadOutcome::NotPageOne},
        {"short file of something else", morvek::files::joinLines(shortWrongFirst), LoadOutcome::NotPageOne},
        {"unknown maker on line 173", morvek::files::joinLines(badMaker), LoadOutcome::UnknownMaker},
        {"over 64 KiB", huge, LoadOutcome::TooLarge},
        {"Shift-JIS bytes", notUtf8, LoadOutcome::NotUtf8},
    };
    for (const Case& c : cases) {
        const ds::LoadResult r = ds::parseBytes(c.bytes);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        // Every refusal message begins with the file name that was passed in.
        EXPECT_TRUE(ds::loadProblemMessage("line.txt", r).startsWith("line.txt")) << c.name;
    }
}

TEST(DeviceSetLoadTest, PortsOutsideTheirRangeAreNotApplied) {
    struct Case {
        const char* port;
        bool applied;
    };
    // Only an empty text or plain decimal digits from 1 to 65535 apply. Zero, values out of range,
    // a sign, a space, letters and leading zeros are all refused.
    const Case cases[] = {{"5000", true}, {"1", true},      {"65535", true}, {"", true},     {"0", false},
                          {"65536", false}, {"70000", false}, {"-1", false},   {"50 00", false}, {"abc", false},
                          {"000001", false}};
    for (const Case& c : cases) {
        QStringList lines = ds::compose(sampleSet());
        lines[171] = c.port;
        lines[174] = c.port;
        const ds::LoadResult r = ds::parseLines(lines);
        // A bad port does not refuse the file. Only that port is left unapplied.
        ASSERT_EQ(r.outcome, LoadOutcome::Loaded) << c.port;
        EXPECT_EQ(r.set.plc1Port.has_value(), c.applied) << c.port;
        EXPECT_EQ(r.set.plc2Port.has_value(), c.applied) << c.port;
        if (c.applied) {
            EXPECT_EQ(r.set.plc1Port, QString(c.port));
        }
    }
}

TEST(DeviceSetLoadTest, LinesAreReadByPositionAndNotReadsAsEmptyInThePlc2Block) {
    QStringList lines = ds::compose(sampleSet());
    lines[0] = "PAGE:1";
    lines[2] = "99:D7";       // the number before ":" is not checked
    lines[3] = "no colon";    // the whole line is the device
    lines[4] = "4:a:b";       // only the first ":" separates
    lines[180] = "1:NOT";
    lines[181] = "2:";
    lines[182] = "D3";
    const ds::LoadResult r = ds::parseLines(lines);
    ASSERT_EQ(r.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(r.set.pages[1][2], "D7");
    EXPECT_EQ(r.set.pages[1][3], "no colon");
    EXPECT_EQ(r.set.pages[1][4], "a:b");
    EXPECT_EQ((*r.set.plc2Rows)[1], "");
    EXPECT_EQ((*r.set.plc2Rows)[2], "");
    EXPECT_EQ((*r.set.plc2Rows)[3], "D3");
    lines[177] = "tcp1on";
    EXPECT_EQ(ds::parseLines(lines).set.tcp1On, false) << "the switch words are literals";
}

class DeviceSetFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
    // A file that cannot be opened yields the "<missing>" marker, so a comparison fails instead of
    // matching empty contents.
    QByteArray contents(const char* name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(DeviceSetFileTest, AFailedSaveLeavesTheOldSetIntact) {
    ds::DeviceSet set = sampleSet();
    // saveFile returns an empty string on success and an error text on failure.
    ASSERT_EQ(ds::saveFile(path("line.txt"), set), "");
    const QByteArray before = contents("line.txt");
    EXPECT_EQ(before, morvek::files::joinLines(ds::compose(set)));
    set.plc1Host = "10.0.0.1";
    // The write hook writes 100 bytes and then reports failure, like a disk that fills up partway.
    auto diskFull = [](QIODevice& device, const QByteArray& bytes) {
        device.write(bytes.left(100));
        return false;
    };
    EXPECT_NE(ds::saveFile(path("line.txt"), set, {diskFull}), "");
    // The old file is still byte-for-byte the same, and no temporary file is left in the folder.
    EXPECT_EQ(contents("line.txt"), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"line.txt"})) << "no temporary left";
}

TEST_F(DeviceSetFileTest, ReadingRefusesWhatCannotBeASet) {
    ASSERT_EQ(ds::saveFile(path("good.txt"), sampleSet()), "");
    {
        QFile big(path("big.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(morvek::files::joinLines(ds::compose(sampleSet())));
        // Newlines appended past the size limit make the file too large even though it starts with
        // a valid set.
        big.write(QByteArray(ds::kMaxFileBytes, '\n'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
    // A named pipe must be refused as Unreadable without being opened, since opening it would
    // block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.txt")).constData(), 0600), 0);
    EXPECT_EQ(ds::readFile(path("good.txt")).outcome, LoadOutcome::Loaded);
    EXPECT_EQ(ds::readFile(path("pipe.txt")).outcome, LoadOutcome::Unreadable) << "never opened: it would block";
    EXPECT_EQ(ds::readFile(path("missing.txt")).outcome, LoadOutcome::Missing);
    EXPECT_EQ(ds::loadProblemMessage("missing.txt", ds::readFile(path("missing.txt"))), "missing.txtファイルがありません");
    EXPECT_EQ(ds::readFile(path("big.txt")).outcome, LoadOutcome::TooLarge);
    EXPECT_EQ(ds::readFile(path("folder.txt")).outcome, LoadOutcome::Unreadable);
    // A read hook that fails makes even a good file Unreadable, and that outcome gets a message.
    auto failingRead = [](QIODevice&) -> std::optional<QByteArray> { return std::nullopt; };
    const ds::LoadResult failed = ds::readFile(path("good.txt"), failingRead);
    EXPECT_EQ(failed.outcome, LoadOutcome::Unreadable);
    EXPECT_FALSE(ds::loadProblemMessage("good.txt", failed).isEmpty());
}

}  // namespace
