// Start-up from the settings and history files, and shutdown writing them back.

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <unistd.h>

#include "app/memo_text.h"
#include "app/text_file.h"
#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "ui/widgets.h"

namespace {

// Builds the expected file bytes with the writer's own joinLines, so a byte-for-byte comparison
// checks that shutdown wrote exactly what was read and not merely similar text.
QByteArray crlfFile(const QStringList& lines) { return morvek::files::joinLines(lines); }

class FormLifecycleTest : public FormFixture {
protected:
    // Splits what shutdown left in the settings file with the same splitter the reader uses, so
    // the byte order mark and CR LF endings drop out and only the line values are compared.
    QStringList settingsLines() const { return morvek::files::splitLines(readFile("FMorvekPLC1.txt")); }
};

// With neither file present, showing the form must leave every field empty, every row value "0"
// and every maker button grey, and raise no dialog, because a missing file counts as a faithful
// read with nothing in it.
TEST_F(FormLifecycleTest, NoSettingsFileKeepsTheDesignTimeState) {
    TForm2& f = showForm();
    MonitorState& s = f.State();
    for (auto* e : {f.TIP, f.TP, f.TDB0}) EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
    for (int n = 1; n <= RowCount; ++n) {
        EXPECT_EQ(f.TDB[n]->text(), "");
        EXPECT_EQ(s.RowValue[n], "0");
        EXPECT_EQ(s.RowDevice[n], "");
    }
    EXPECT_FALSE(f.TCP1->isChecked());
    for (auto* b : {f.BM, f.BK, f.BO}) EXPECT_EQ(b->fill(), MonitorState::ColorGrey);
    EXPECT_FALSE(s.plc1HasMaker());
    EXPECT_EQ(s.Plc2Mitsubishi + s.Plc2Keyence + s.Plc2Omron, 0);
    EXPECT_EQ(s.StartDeviceMitsubishi, "") << "no line 5: start devices stay empty";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "a missing file is no error";
}

// The page-one defaults are filled in at construction whatever the files hold, and only page one
// is filled; rows 1, 11 and 16 are sampled to catch a shifted or misordered table.
TEST_F(FormLifecycleTest, PageOneDefaultsOfTheThreeMakers) {
    TForm2& f = createForm();
    MonitorState& s = f.State();
    EXPECT_EQ(s.PageSetMitsubishi[1][1], "X0");
    EXPECT_EQ(s.PageSetMitsubishi[1][2], "X10");
    EXPECT_EQ(s.PageSetMitsubishi[1][11], "XA0");
    EXPECT_EQ(s.PageSetMitsubishi[1][16], "XF0");
    EXPECT_EQ(s.PageSetKeyence[1][1], "X0");
    EXPECT_EQ(s.PageSetKeyence[1][11], "X100");
    EXPECT_EQ(s.PageSetKeyence[1][16], "X150");
    EXPECT_EQ(s.PageSetOmron[1][1], "0");
    EXPECT_EQ(s.PageSetOmron[1][16], "15");
    for (int page = 2; page <= PageCount; ++page)
        for (int n = 1; n <= RowCount; ++n) EXPECT_TRUE(s.PageSetKeyence[page][n].isEmpty());
}

TEST_F(FormLifecycleTest, ThreeLineFileFillsAddressPortAndTransportAndIsRewrittenWithTwentyOneLines) {
    writeFile("FMorvekPLC1.txt", crlfFile({"192.168.0.10", "5000", "TCP1ON"}));
    TForm2& f = showForm();
    EXPECT_EQ(f.TIP->text(), "192.168.0.10");
    EXPECT_EQ(f.TP->text(), "5000");
    EXPECT_TRUE(f.TCP1->isChecked());
    EXPECT_EQ(f.TDB0->text(), "");
    EXPECT_EQ(f.State().Plc1MakerCode, "");
    destroyForm();
    const QStringList lines = settingsLines();
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"192.168.0.10", "5000", "TCP1ON", ""}));
    EXPECT_TRUE(readFile("FMorvekPLC1.txt").startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(readFile("FMorvekPLC1.txt").endsWith("\r\n"));
}

TEST_F(FormLifecycleTest, KeyenceWithStartDeviceIsRestoredAndMarkedYellowWhenShown) {
    QStringList lines = {"10.0.0.5", "8501", "TCP1OFF", "BK", "X100", "X100", "D7"};
    writeFile("FMorvekPLC1.txt", crlfFile(lines));
    TForm2& f = createForm();
    MonitorState& s = f.State();
    EXPECT_EQ(s.StartDeviceKeyence, "X100");
    EXPECT_EQ(s.StartDeviceMitsubishi, "X0");
    EXPECT_EQ(s.StartDeviceOmron, "0");
    EXPECT_EQ(f.TDB0->text(), "X100");
    EXPECT_EQ(s.RowDevice[1], "X100");
    EXPECT_EQ(s.RowDevice[2], "D7");
    EXPECT_EQ(f.TDB[2]->text(), "D7");
    EXPECT_EQ(s.RowDevice[3], "");
    // The maker button is coloured when the form is shown and not when it is created, so before
    // showForm the restored "BK" leaves it grey.
    EXPECT_EQ(f.BK->fill(), MonitorState::ColorGrey) << "marked only when shown";
    showForm();
    EXPECT_EQ(f.BK->fill(), MonitorState::ColorYellow);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorGrey);
    EXPECT_EQ(f.BO->fill(), MonitorState::ColorGrey);
    EXPECT_FALSE(s.plc1HasMaker()) << "nothing is connected at start";
}

// The transport word must match "TCP1ON" exactly; any other text, including a different letter
// case, unchecks the switch and so selects UDP.
TEST_F(FormLifecycleTest, LowerCaseTransportWordSelectsUdp) {
    writeFile("FMorvekPLC1.txt", crlfFile({"10.0.0.5", "5000", "tcp1on"}));
    TForm2& f = createForm();
    EXPECT_FALSE(f.TCP1->isChecked());
}

// Shutdown composes the file from the widgets, not from the file it read: the unchecked switch
// writes TCP1OFF at index 2, and row n lands at index n + 4, so row 5 goes to index 9.
TEST_F(FormLifecycleTest, ShutdownWritesTheSwitchStateWhateverTheFileSaid) {
    writeFile("FMorvekPLC1.txt", crlfFile({"10.0.0.5", "5000", "TCP1ON", "BM", "D100"}));
    TForm2& f = createForm();
    ASSERT_TRUE(f.TCP1->isChecked());
    f.TCP1->setIsChecked(false);
    f.TDB[5]->setText("W1F");
    destroyForm();
    const QStringList lines = settingsLines();
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[2], "TCP1OFF");
    EXPECT_EQ(lines[3], "BM");
    EXPECT_EQ(lines[4], "D100");
    EXPECT_EQ(lines[9], "W1F");
}

// FNames keeps the file's order, the memo shows the same lines one per line, and because the
// history was not changed, shutdown writes back the identical CR LF bytes.
TEST_F(FormLifecycleTest, HistoryLinesKeepFileOrderAndAreWrittenBackUnchanged) {
    const QStringList history = {"P1;D100:5", "P1;X10:0", "P2;W1F:F", "P1;D200=1234"};
    writeFile("FMorvekPLC2.txt", crlfFile(history));
    TForm2& f = createForm();
    EXPECT_EQ(f.FNames, history);
    EXPECT_EQ(f.Memo1->toPlainText().split('\n'), history);
    destroyForm();
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), crlfFile(history));
}

// The PLC a line names after " @" is the panel's to keep, not the operator's
// to read; a tail that names no PLC leaves its line as it stands.
TEST_F(FormLifecycleTest, HistoryLinesNamingTheirPlcAreShownWithoutItAndWrittenBackWithIt) {
    // The first and last lines differ only in the "!", yet each gets back its own tail on
    // write-back, so the tail is kept per line and not looked up from the shown text.
    const QStringList history = {"P1;D100:!5 @192.168.0.10:5000/TCP/Mitsubishi", "P2;W1F-7 @plc2:9600/UDP/Omron",
                                 "P1;D1-2 @10.0.0.1:5000/SCTP/Omron", "P1;D3:0", "P1;D100:5 @192.168.0.10:5000/TCP/Mitsubishi"};
    writeFile("FMorvekPLC2.txt", crlfFile(history));
    TForm2& f = createForm();
    const QStringList shown = {"P1;D100:!5", "P2;W1F-7", "P1;D1-2 @10.0.0.1:5000/SCTP/Omron", "P1;D3:0", "P1;D100:5"};
    EXPECT_EQ(f.FNames, shown);
    EXPECT_EQ(f.Memo1->toPlainText().split('\n'), shown);
    destroyForm();
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), crlfFile(history));
}

// Enough lines to fill more than three memo paragraphs, with an empty line every tenth index
// starting at 3, so a line lost, merged or split at a paragraph boundary would show up in the
// plain text or the write-back.
TEST_F(FormLifecycleTest, AHistoryLongerThanOneMemoParagraphIsShownLineForLine) {
    QStringList history;
    for (int i = 0; i < 3 * morvek::memo::kLinesPerParagraph + 5; ++i)
        history << (i % 10 == 3 ? QString() : QStringLiteral("P1;D%1:%2").arg(i).arg(i % 16));
    writeFile("FMorvekPLC2.txt", crlfFile(history));
    TForm2& f = createForm();
    EXPECT_EQ(f.FNames, history);
    EXPECT_EQ(f.Memo1->toPlainText(), history.join('\n'));
    destroyForm();
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), crlfFile(history));
}

TEST_F(FormLifecycleTest, FileWithLfEndingsAndNoByteOrderMarkIsReadCorrectly) {
    writeFile("FMorvekPLC1.txt", "192.168.1.2\n9600\nTCP1ON\nBO\n100\n100\n101\n");
    writeFile("FMorvekPLC2.txt", "P1;100:3\nP1;101:0\n");
    TForm2& f = createForm();
    EXPECT_EQ(f.TIP->text(), "192.168.1.2");
    EXPECT_EQ(f.TP->text(), "9600");
    EXPECT_TRUE(f.TCP1->isChecked()) << "no stray CR or BOM spoils the literal";
    EXPECT_EQ(f.State().Plc1MakerCode, "BO");
    EXPECT_EQ(f.State().StartDeviceOmron, "100");
    EXPECT_EQ(f.TDB[2]->text(), "101");
    EXPECT_EQ(f.FNames, QStringList({"P1;100:3", "P1;101:0"}));
}

// The folder is made after start-up, so the history read as missing and faithfully; writing it
// then fails, and the failure must produce one message naming that file while the settings file
// still gets the new host.
TEST_F(FormLifecycleTest, AFileThatCannotBeWrittenIsReportedAndTheOtherStillWritten) {
    TForm2& f = createForm();
    // After start-up the history file's name is taken by a folder: it cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("FMorvekPLC2.txt"));
    f.TIP->setText("172.16.0.9");
    destroyForm();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("FMorvekPLC2.txt"));
    EXPECT_EQ(settingsLines().value(0), "172.16.0.9");
}

// Records whether the window was still on screen when each box came.
class WindowWatchingDialogs : public RecordingDialogs {
public:
    // Records the message first, then whether the watched window was visible at that moment, so
    // each entry in windowShown lines up with its message.
    void showMessage(const QString& text) override {
        RecordingDialogs::showMessage(text);
        windowShown.append(window && window->isVisible());
    }
    const QWidget* window = nullptr;
    QList<bool> windowShown;
};

// fullDiskSaveSteps lets the buffered write succeed and fails the flush; the host and the history
// are both changed, so both saves are attempted and both fail, and the one message must name both
// paths while the old files stay byte for byte.
TEST_F(FormLifecycleTest, AFullDiskAtShutdownKeepsBothFilesAndNamesThemInOneBoxOverTheWindow) {
    const QByteArray settings = crlfFile({"10.0.0.5", "5000", "TCP1ON", "BM", "D100"});
    const QByteArray history = crlfFile({"P1;D100:5", "P1;D101-7"});
    writeFile("FMorvekPLC1.txt", settings);
    writeFile("FMorvekPLC2.txt", history);
    WindowWatchingDialogs watching;
    FormOptions options = formOptions();
    options.dialogs = &watching;
    options.saveSteps = fullDiskSaveSteps();
    createForm(options);
    TForm2& f = showForm();
    watching.window = &f;
    f.TIP->setText("172.16.0.9");
    // Prepending a line makes the history differ from the file, so shutdown has to try to write
    // it.
    f.loadHistoryLines(QStringList{"P1;D102:3"} + f.FNames);
    destroyForm();
    ASSERT_EQ(watching.messages.size(), 1) << "one box for the two files";
    EXPECT_TRUE(watching.messages[0].contains(historyPath()));
    EXPECT_TRUE(watching.messages[0].contains(settingsPath()));
    EXPECT_TRUE(watching.windowShown[0]) << "the box comes before the window goes";
    EXPECT_EQ(readFile("FMorvekPLC1.txt"), settings);
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), history);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"FMorvekPLC1.txt", "FMorvekPLC2.txt"}))
        << "no temporary file left";
}

// A start-up file that exists but is not read faithfully is reported once and
// survives shutdown byte for byte; the other file is still written.
TEST_F(FormLifecycleTest, AFileNotReadFaithfullyIsReportedOnceAndNeverOverwritten) {
    // Each kind of damage gives a file that exists but is read as unreadable or not UTF-8, and
    // such a file is held back instead of being overwritten with what the form shows.
    enum class Damage { Folder, NoPermission, ShiftJis, BinaryJunk };
    struct Case {
        const char* name;
        const char* file;
        Damage damage;
    };
    const Case cases[] = {
        {"settings file is a folder", "FMorvekPLC1.txt", Damage::Folder},
        {"history file is a folder", "FMorvekPLC2.txt", Damage::Folder},
        {"settings file without read permission", "FMorvekPLC1.txt", Damage::NoPermission},
        {"history file without read permission", "FMorvekPLC2.txt", Damage::NoPermission},
        {"history file in Shift-JIS", "FMorvekPLC2.txt", Damage::ShiftJis},
        {"settings file of binary junk", "FMorvekPLC1.txt", Damage::BinaryJunk},
    };
    const QByteArray shiftJisHistory("P1;D100:5\r\n\x8E\x4F\x95\x48\r\n");
    // The explicit length carries the bytes past the embedded zero byte, which would otherwise end
    // a plain C string.
    const QByteArray junk("10.0.0.7\r\n\xFF\xFE\x00\x81junk\r\n", 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A process running as root can read a file even without read permission, so that case
        // would read faithfully and must be skipped.
        if (c.damage == Damage::NoPermission && geteuid() == 0) continue;  // root reads any file
        // Each case starts from an empty folder with no messages left over, so one case's file
        // cannot change the next case's result.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path())) << "fresh folder per case";
        dialogs.messages.clear();
        const bool settingsDamaged = QString(c.file) == "FMorvekPLC1.txt";
        const QString other = settingsDamaged ? "FMorvekPLC2.txt" : "FMorvekPLC1.txt";
        QByteArray damaged;
        switch (c.damage) {
        case Damage::Folder:
            ASSERT_TRUE(QDir(dir.path()).mkdir(c.file));
            break;
        case Damage::NoPermission:
            damaged = crlfFile({"192.168.9.9", "5000"});
            writeFile(c.file, damaged);
            // Leaving only the owner-write bit makes opening the file for reading fail for an
            // ordinary user.
            ASSERT_TRUE(QFile::setPermissions(path(c.file), QFileDevice::WriteOwner));
            break;
        case Damage::ShiftJis: damaged = shiftJisHistory; writeFile(c.file, damaged); break;
        case Damage::BinaryJunk: damaged = junk; writeFile(c.file, damaged); break;
        }

        TForm2& f = createForm();
        // Exactly one message at start-up, naming only the damaged file, and the held-back flag is
        // set for that file alone.
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(c.file)) << dialogs.messages[0].toStdString();
        EXPECT_FALSE(dialogs.messages[0].contains(other));
        EXPECT_EQ(f.settingsFileHeldBack(), settingsDamaged);
        EXPECT_EQ(f.historyFileHeldBack(), !settingsDamaged);

        // Both the host and the history are changed so shutdown has a reason to write both files;
        // only the undamaged one may be written, and no second message may appear.
        f.TIP->setText("172.16.0.9");
        f.loadHistoryLines(QStringList({"P1;D7:1"}));
        destroyForm();
        EXPECT_EQ(dialogs.messages.size(), 1) << "no second box at shutdown";
        if (c.damage == Damage::Folder) {
            EXPECT_TRUE(QFileInfo(path(c.file)).isDir());
        } else {
            // Read permission is restored only so the test can read the bytes back and compare
            // them; a folder has no bytes to compare, so that case checks only that it is still a
            // folder.
            QFile::setPermissions(path(c.file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(readFile(c.file), damaged) << "left untouched";
        }
        if (settingsDamaged) {
            EXPECT_EQ(readFile("FMorvekPLC2.txt"), crlfFile({"P1;D7:1"}));
        } else {
            EXPECT_EQ(settingsLines().value(0), "172.16.0.9");
        }
        // The damaged entry and the other file are the only two entries; a third one would be a
        // temporary file left by an aborted save.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2)
            << "no temporary file left";
    }
}

// A history that is not UTF-8 is still shown through the best-effort decoder; the Japanese line is
// checked only where Qt has a Shift_JIS decoder, but the memo must match FNames either way.
TEST_F(FormLifecycleTest, AShiftJisHistoryIsShownAsWellAsItCanBe) {
    writeFile("FMorvekPLC2.txt", QByteArray("P1;D100:5\r\n\x8E\x4F\x95\x48\r\n"));
    TForm2& f = createForm();
    ASSERT_EQ(f.FNames.size(), 2);
    EXPECT_EQ(f.FNames[0], "P1;D100:5");
    if (QStringDecoder("Shift_JIS").isValid()) {
        EXPECT_EQ(f.FNames[1], "三菱");
    }
    EXPECT_EQ(f.Memo1->toPlainText().split('\n'), f.FNames);
}

// WriteHistoryFile returns an empty string on success and writes FNames in joinLines form; for a
// held-back file it also returns an empty string and leaves the foreign bytes unchanged.
TEST_F(FormLifecycleTest, HistoryWriterReplacesTheFileUnlessItIsHeldBack) {
    TForm2& f = createForm();
    f.loadHistoryLines(QStringList({"P1;D100:5", "P1;X10:0"}));
    EXPECT_EQ(f.WriteHistoryFile(), "");
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), crlfFile(f.FNames));
    destroyForm();

    const QByteArray foreign("\x8E\x4F\r\n");
    writeFile("FMorvekPLC2.txt", foreign);
    TForm2& g = createForm();
    g.loadHistoryLines(QStringList({"P1;D1:0"}));
    EXPECT_EQ(g.WriteHistoryFile(), "") << "holding back is not a write error";
    EXPECT_EQ(readFile("FMorvekPLC2.txt"), foreign);
}

}  // namespace
