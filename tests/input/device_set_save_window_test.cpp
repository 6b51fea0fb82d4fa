// Saving a device set from the window: the file holds the panel's state, a
// refused name writes nothing anywhere, a failed write is reported.

#include <QFileInfo>

#include "app/text_file.h"
#include "input/device_set_file.h"
#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "ui/widgets.h"

namespace {

// Fixture for saving through the window. Files are written into the fixture folder `dir`, or into
// a data folder given in the options.
class DeviceSetSaveTest : public FormFixture {
protected:
    // Hidden entries are included, so a leftover temporary file would show up.
    QStringList folderEntries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(DeviceSetSaveTest, SavedFileHoldsThePanelStateAndLoadsBackByteForByte) {
    TForm2& f = createForm();
    MonitorState& s = f.State();
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row) s.PageDevices[page][row] = QStringLiteral("D%1").arg(page * 100 + row);
    // An empty row must still be written as a line.
    s.PageDevices[1][11] = "";
    f.TIP->setText("192.168.0.10");
    f.TP->setText("9600");
    f.TCP1->setIsChecked(true);
    s.Plc1Omron = 1;
    f.TIP2->setText("192.168.0.20");
    s.DeviceSetName = "ライン A";

    ASSERT_TRUE(f.SaveDeviceSet());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    const QByteArray bytes = readFile("ライン A.txt");
    // The file starts with the UTF-8 byte order mark EF BB BF before PAGE:1.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBFPAGE:1\r\n"));
    ASSERT_TRUE(bytes.endsWith("16:NOT\r\n"));
    const QStringList lines = morvek::files::splitLines(bytes);
    ASSERT_EQ(lines.size(), 196);
    // There are 196 CRLFs for 196 lines, so the last line ends with CRLF too.
    EXPECT_EQ(bytes.count("\r\n"), 196);
    // Index 0 is PAGE:1, so index 11 is row 11, written with nothing after the colon.
    EXPECT_EQ(lines[11], "11:");
    // Ten lines from index 170, all as the test sets them: PLC1 host and port, BO for Omron, the
    // PLC2 host with an empty port, then NOT, the SINB and TCP switch lines, and PLC2:.
    EXPECT_EQ(lines.mid(170, 10), QStringList({"192.168.0.10", "9600", "BO", "192.168.0.20", "", "NOT", "SINBOFF",
                                               "TCP1ON", "TCP2OFF", "PLC2:"}));
    // FOpsvs holds exactly the lines written.
    EXPECT_EQ(f.FOpsvs, lines);

    const auto loaded = morvek::deviceset::readFile(f.deviceSetPath("ライン A"));
    ASSERT_EQ(loaded.outcome, morvek::deviceset::LoadOutcome::Loaded);
    EXPECT_EQ(loaded.set.pages, s.PageDevices);
    // A set is rebuilt from what was loaded. The dereferenced fields are present in a full
    // 196-line file, and composing them again must give the saved bytes.
    morvek::deviceset::DeviceSet again;
    again.pages = loaded.set.pages;
    again.plc1Host = *loaded.set.plc1Host;
    again.plc1Port = *loaded.set.plc1Port;
    again.plc1Maker = loaded.set.plc1Maker;
    again.plc2Host = *loaded.set.plc2Host;
    again.plc2Port = *loaded.set.plc2Port;
    again.plc2Maker = *loaded.set.plc2Maker;
    again.sinbOn = *loaded.set.sinbOn;
    again.tcp1On = *loaded.set.tcp1On;
    again.tcp2On = *loaded.set.tcp2On;
    EXPECT_EQ(morvek::files::joinLines(morvek::deviceset::compose(again)), bytes);
}

TEST_F(DeviceSetSaveTest, RefusedNamesWriteNothingAnywhere) {
    // The data folder lies one level down, so the test owns its parent too
    // (the system's temporary folder changes under tests running beside it).
    const QString data = path("data");
    // mkpath creates the data folder inside the fixture folder.
    ASSERT_TRUE(QDir().mkpath(data));
    auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // A startup file that must keep its bytes through every refused save.
    const QByteArray settings = morvek::files::joinLines({"10.0.0.1", "5000"});
    {
        QFile file(QDir(data).filePath("FMorvekPLC1.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    FormOptions options = formOptions();
    options.dataDir = data;
    TForm2& f = createForm(options);
    // Snapshots of both the data folder and its parent, so a path escaping upward would also be
    // caught.
    const QStringList before = entries(data);
    const QStringList parentBefore = folderEntries();
    // Unlike the window-test list, this one includes the empty and all-space names, which save
    // refuses too.
    for (const char* name : {"", "   ", "..\\..\\x", "../x", "/etc/passwd", "a/b", "con", "NUL.txt", "COM1", ".", "..",
                             "line.", "FMorvekPLC1", "fmorvekplc2", "a:b", "a\x01" "b"}) {
        SCOPED_TRACE(name);
        dialogs.messages.clear();
        f.State().DeviceSetName = QString::fromUtf8(name);
        EXPECT_FALSE(f.SaveDeviceSet());
        EXPECT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(entries(data), before);
    }
    QFile file(QDir(data).filePath("FMorvekPLC1.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), settings);
    EXPECT_EQ(folderEntries(), parentBefore);
    // Nothing was created at the absolute path one name pointed to.
    EXPECT_FALSE(QFile::exists("/etc/passwd.txt"));
}

TEST_F(DeviceSetSaveTest, AFailedWriteIsReportedAndLeavesTheNameAlone) {
    // A folder named line.txt makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("line.txt"));
    TForm2& f = createForm();
    f.State().DeviceSetName = "line";
    EXPECT_FALSE(f.SaveDeviceSet());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("line.txt"));
    // The blocking folder is still there, not replaced.
    EXPECT_TRUE(QFileInfo(path("line.txt")).isDir());
}

TEST_F(DeviceSetSaveTest, ASaveOnAFullDiskKeepsTheOldSetAndSaysWhichFile) {
    const QByteArray before = morvek::files::joinLines({"PAGE:1", "1:D100"});
    writeFile("line.txt", before);
    FormOptions options = formOptions();
    // These save steps make the write fail like a full disk.
    options.saveSteps = fullDiskSaveSteps();
    TForm2& f = createForm(options);
    f.State().DeviceSetName = "line";
    EXPECT_FALSE(f.SaveDeviceSet());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("line.txt"));
    EXPECT_EQ(readFile("line.txt"), before);
    // The pattern would also match any temporary file named after line.txt.
    EXPECT_EQ(QDir(dir.path()).entryList({"line.txt*"}, QDir::Files), QStringList({"line.txt"}))
        << "no temporary file left";
}

TEST_F(DeviceSetSaveTest, SavingInOpenOrSaveModeEnablesThePageButtons) {
    struct Case {
        const char* name;
        bool saveMode, setupMode, historyMode;
        bool pageKeys, upDown;
    };
    // BPU and BPD are enabled only by a save in save mode without setup. BUT and BDT additionally
    // need the history switch SW21 to be off.
    const Case cases[] = {
        {"save mode", true, false, false, true, true},
        {"save mode, history on", true, false, true, true, false},
        {"setup mode", true, true, false, false, false},
        {"no mode", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm2& f = createForm();
        MonitorState& s = f.State();
        // All four buttons are disabled first, so an enable after the save is visible.
        for (auto* b : {f.BPU, f.BPD, f.BUT, f.BDT}) b->setEnabled(false);
        s.SaveMode = c.saveMode;
        s.SetupMode = c.setupMode;
        f.SW21->setIsChecked(c.historyMode);
        s.DeviceSetName = "line";
        ASSERT_TRUE(f.SaveDeviceSet());
        EXPECT_EQ(f.BPU->isEnabled(), c.pageKeys);
        EXPECT_EQ(f.BPD->isEnabled(), c.pageKeys);
        EXPECT_EQ(f.BUT->isEnabled(), c.upDown);
        EXPECT_EQ(f.BDT->isEnabled(), c.upDown);
        destroyForm();
    }
}

}  // namespace
