// Device sets on the window: opening applies a whole file or nothing, the file
// list shows the folder's sets, and every operation obeys the name rule and
// never replaces a file it was not asked to.

#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>

#include "app/text_file.h"
#include "input/device_set_file.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

// Fixture for the device-set tests on the real window. Each test builds the form with open(),
// works on files in the fixture's folder `dir`, and checks the outcome through the list widget,
// the dialog records and the folder itself.
class DeviceSetFilesTest : public FormFixture {
protected:
    // The settle time is set to zero before createForm, because createForm reads the options. The
    // returned form is the one showForm has just shown.
    TForm2& open() {
        FormOptions options = formOptions();
        options.connectTimings.settle = std::chrono::milliseconds(0);
        createForm(options);
        return showForm();
    }
    // Hidden entries are included and . and .. are left out, so a before-and-after comparison
    // catches any stray file, a temporary one included.
    QStringList folderEntries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A set of `lineCount` lines: Keyence, an address without a port (chosen off-line).
    static QStringList setLines(int lineCount) {
        // Every page and row from 1 upward gets a distinct device D<p*100+r>. For example, page 10
        // row 16 gives D1016, which ShortFilesApplyWhatTheyHold expects.
        morvek::deviceset::DeviceSet set;
        for (int p = 1; p <= PageCount; ++p)
            for (int r = 1; r <= RowCount; ++r) set.pages[p][r] = QStringLiteral("D%1").arg(p * 100 + r);
        set.plc1Host = "10.0.0.5";
        set.plc1Maker = "BK";
        set.tcp1On = true;
        set.plc2Host = "10.0.0.6";
        set.plc2Port = "5001";
        // compose yields the whole file as lines, and mid(0, lineCount) cuts it to build truncated
        // files. A count above the total returns every line.
        return morvek::deviceset::compose(set).mid(0, lineCount);
    }
    // Finds a StyledButton by its object name through the form's control lookup.
    StyledButton* button(const char* name) { return form->control<StyledButton>(QString::fromLatin1(name)); }
    // Item texts in display order, so tests check both the contents and the order.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < form->ListView1->count(); ++i) names << form->ListView1->item(i)->text();
        return names;
    }
};

// Save, rebuild the form, load, then save under a second name: identical bytes prove the load
// restored everything the save writes.
TEST_F(DeviceSetFilesTest, SaveThenOpenRoundTripsByteForByte) {
    TForm2& f = open();
    C& s = f.State();
    // Page 4 row 2 stays empty to carry an empty entry through. The rest get X<p*16+r>, so page 1
    // row 1 is X17, as checked on TDB[1].
    for (int p = 1; p <= PageCount; ++p)
        for (int r = 1; r <= RowCount; ++r) s.PageDevices[p][r] = p == 4 && r == 2 ? QString() : QStringLiteral("X%1").arg(p * 16 + r);
    f.TIP->setText("192.168.1.7");
    f.TP->setText("");
    f.TCP1->setIsChecked(true);
    f.TIP2->setText("192.168.1.8");
    f.TP2->setText("5002");
    f.SINB->setEnabled(true);
    f.SINB->setIsChecked(true);
    s.Plc1Mitsubishi = 1;
    s.DeviceSetName = "first";
    ASSERT_TRUE(f.SaveDeviceSet());
    const QByteArray saved = readFile("first.txt");
    // The load runs on a fresh form, so nothing can come from state still held by the form that
    // saved.
    destroyForm();

    TForm2& again = open();
    again.State().DeviceSetName = "first";
    ASSERT_TRUE(again.LoadDeviceSet());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(again.State().Plc1Mitsubishi, 1);  // chosen off-line: no port
    EXPECT_EQ(again.TDB[1]->text(), "X17");
    // A successful load leaves the panel on page 1.
    EXPECT_EQ(again.State().CurrentPage, 1);
    again.State().DeviceSetName = "second";
    ASSERT_TRUE(again.SaveDeviceSet());
    // Equal bytes mean the second save reproduced the first exactly.
    EXPECT_EQ(readFile("second.txt"), saved);
}

TEST_F(DeviceSetFilesTest, ShortFilesApplyWhatTheyHold) {
    // Under 173 lines nothing is applied and nothing said; 180 lines bring the PLC1 block.
    writeFile("short.txt", morvek::files::joinLines(setLines(172)));
    writeFile("partial.txt", morvek::files::joinLines(setLines(180)));
    TForm2& f = open();
    C& s = f.State();
    // Sentinel values. Any that is unchanged afterwards proves that part of the file was not
    // applied.
    f.TIP->setText("1.2.3.4");
    f.Label11->setText("before");
    s.Plc2RowDeviceCopy[1] = "kept";

    // DOPEN puts the panel in open mode, and BtnAdd then opens the name in Edit1. OpenMode stays 1
    // after a skipped open and drops to 0 after a successful one.
    f.DOPENClick(f.DOPEN);
    f.Edit1->setText("short");
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.TIP->text(), "1.2.3.4");
    EXPECT_EQ(f.Label11->text(), "before");
    EXPECT_EQ(s.OpenMode, 1);
    EXPECT_TRUE(s.PageDevices[1][1].isEmpty());

    f.Edit1->setText("partial");
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(s.OpenMode, 0);
    // The label takes the opened set's name.
    EXPECT_EQ(f.Label11->text(), "partial");
    EXPECT_EQ(f.TIP->text(), "10.0.0.5");
    EXPECT_EQ(s.Plc1Keyence, 1);
    // The BK maker button shows yellow.
    EXPECT_EQ(f.BK->fill(), C::ColorYellow);
    EXPECT_TRUE(f.TCP1->isChecked());
    EXPECT_EQ(f.TIP2->text(), "10.0.0.6");
    EXPECT_EQ(f.TDB[16]->text(), "D116");
    // The Keyence page copy gets page 10 row 16 as D1016, that is 10*100+16.
    EXPECT_EQ(s.PageSetKeyence[10][16], "D1016");
    EXPECT_EQ(s.Plc2RowDeviceCopy[1], "kept");  // the PLC2 rows need all 196 lines
}

TEST_F(DeviceSetFilesTest, AFileThatIsNoSetChangesNothingAndSaysWhy) {
    QStringList badMaker = setLines(196);
    // Index 172 holds the PLC1 maker (BO in the save test's file), so "XX" makes an unknown maker
    // in an otherwise full set.
    badMaker[172] = "XX";
    writeFile("maker.txt", morvek::files::joinLines(badMaker));
    // The file begins like a set, but a lone 0xE9 byte is not valid UTF-8.
    writeFile("latin.txt", QByteArray("PAGE:1\r\n\xE9\r\n"));
    TForm2& f = open();
    f.TIP->setText("1.2.3.4");
    f.Label11->setText("before");
    // "missing" has no file at all. All three must give exactly one message naming the file, and
    // leave the fields and open mode as they were.
    for (const char* name : {"maker", "latin", "missing"}) {
        SCOPED_TRACE(name);
        dialogs.messages.clear();
        f.DOPENClick(f.DOPEN);
        f.Edit1->setText(name);
        f.BtnAddClick(button("BtnAdd"));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("%1.txt").arg(name)));
        EXPECT_EQ(f.TIP->text(), "1.2.3.4");
        EXPECT_EQ(f.Label11->text(), "before");
        EXPECT_EQ(f.State().OpenMode, 1);
    }
}

TEST_F(DeviceSetFilesTest, EveryOperationRefusesABadNameAndLeavesTheFolderAlone) {
    writeFile("good.txt", morvek::files::joinLines(setLines(196)));
    TForm2& f = open();
    C& s = f.State();
    f.TIP->setText("10.0.0.1");
    // Mitsubishi with no port counts as a chosen maker, so add and save get as far as the name
    // check.
    f.BM->click();  // Mitsubishi off-line: adding needs a maker
    ASSERT_EQ(s.Plc1Mitsubishi, 1);
    s.PageDevices[1][1] = "X0";
    // Snapshots of the folder and of good.txt. Names such as "../good" point back at good.txt, so
    // its bytes must survive.
    const QStringList before = folderEntries();
    const QByteArray goodBefore = readFile("good.txt");

    // Each operation sets its mode flag, passes the name and resets the flag, so the operations do
    // not leak into one another.
    struct Operation {
        const char* name;
        std::function<void(const QString&)> run;
    };
    const Operation operations[] = {
        {"add", [&](const QString& n) {
             s.SetupMode = 1;
             f.Edit1->setText(n);
             f.BtnAddClick(button("BtnAdd"));
             s.SetupMode = 0;
         }},
        {"save", [&](const QString& n) {
             s.SaveMode = 1;
             f.Edit1->setText(n);
             // A yes is queued in case a confirmation is asked. The loop also expects no question
             // at all, so the name must be refused before any question.
             dialogs.answers.push_back(true);
             f.BtnAddClick(button("BtnAdd"));
             dialogs.answers.clear();
             s.SaveMode = 0;
         }},
        {"open", [&](const QString& n) {
             s.OpenMode = 1;
             f.Edit1->setText(n);
             f.BtnAddClick(button("BtnAdd"));
             s.OpenMode = 0;
         }},
        {"rename to", [&](const QString& n) {
             // An existing item is selected, so only the new name can be at fault.
             f.ListView1->setCurrentRow(f.ListView1->row(f.ListView1->findItems("good", Qt::MatchExactly).first()));
             f.Edit1->setText(n);
             f.BtnRenameClick(button("BtnRename"));
         }},
        {"rename from", [&](const QString& n) {
             // The bad name is placed in the list as the item to rename, then removed again so the
             // list ends as it began.
             f.ListView1->addItem(n);
             f.ListView1->setCurrentRow(f.ListView1->count() - 1);
             f.Edit1->setText("renamed");
             f.BtnRenameClick(button("BtnRename"));
             delete f.ListView1->takeItem(f.ListView1->count() - 1);
         }},
        {"delete", [&](const QString& n) {
             // Delete acts on the name in Edit1; row 0 is merely a selection.
             f.ListView1->setCurrentRow(0);
             f.Edit1->setText(n);
             dialogs.answers.push_back(true);
             f.BtnDeleteClick(button("BtnDelete"));
             dialogs.answers.clear();
         }},
    };
    // "   " is no name for add, save, open and delete (they say the name field is empty).
    for (const char* name : {"..\\..\\x", "../good", "/etc/passwd", "a/b", "con", "NUL.txt", "COM1", ".", "..",
                             "line.", "FMorvekPLC1", "fmorvekplc2", "a:b", "a\x01" "b", "a*b"}) {
        // Every name goes through all six operations. Each run must give exactly one message, ask
        // nothing, and leave the folder and the label unchanged.
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(op.name) + " " + name);
            dialogs.messages.clear();
            f.Label11->setText("label");
            op.run(QString::fromUtf8(name));
            EXPECT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join('|').toStdString();
            EXPECT_TRUE(dialogs.questions.isEmpty());
            EXPECT_EQ(folderEntries(), before);
            EXPECT_EQ(f.Label11->text(), "label");
            dialogs.questions.clear();
        }
    }
    // good.txt is unchanged, and nothing was created at the absolute path one name pointed to.
    EXPECT_EQ(readFile("good.txt"), goodBefore);
    EXPECT_FALSE(QFile::exists("/etc/passwd.txt"));
}

TEST_F(DeviceSetFilesTest, AddingAndRenamingNeverReplaceAFile) {
    writeFile("old.txt", morvek::files::joinLines(setLines(196)));
    writeFile("other.txt", morvek::files::joinLines(setLines(196)));
    const QByteArray oldBytes = readFile("old.txt");
    TForm2& f = open();
    C& s = f.State();
    f.TIP->setText("10.0.0.1");
    f.BM->click();
    f.ListView1->clear();  // as the list of a run that has not seen the folder

    // Adding a name whose file exists, though the list lacks it.
    s.SetupMode = 1;
    f.Edit1->setText("old");
    // old.txt exists on disk although the list lacks it. The add must still refuse, leave the file
    // alone and list nothing.
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_EQ(dialogs.messages, QStringList({"項目に同じファイル名があります"}));
    EXPECT_EQ(readFile("old.txt"), oldBytes);
    EXPECT_EQ(listed(), QStringList());

    // Renaming onto an existing file.
    dialogs.messages.clear();
    f.ListView1->addItem("old");
    f.ListView1->setCurrentRow(0);
    f.Edit1->setText("other");
    // Renaming onto other.txt, which exists, is refused and old.txt is untouched.
    f.BtnRenameClick(button("BtnRename"));
    EXPECT_EQ(dialogs.messages, QStringList({"同名のファイルがすでに存在します。"}));
    EXPECT_EQ(readFile("old.txt"), oldBytes);

    // Same name in other letters.
    dialogs.messages.clear();
    f.Edit1->setText("OLD");
    // A rename that differs only in letter case is refused as the same name.
    f.BtnRenameClick(button("BtnRename"));
    EXPECT_EQ(dialogs.messages, QStringList({"同じ名前です。"}));

    // A real rename moves the file and follows the label.
    dialogs.messages.clear();
    f.Label11->setText("old");
    // " new " is trimmed to "new". The file moves, the list item is renamed, and the label that
    // showed "old" follows.
    f.Edit1->setText(" new ");
    f.BtnRenameClick(button("BtnRename"));
    EXPECT_EQ(dialogs.messages, QStringList({"ファイル名を変更しました。"}));
    EXPECT_EQ(readFile("new.txt"), oldBytes);
    EXPECT_FALSE(QFile::exists(path("old.txt")));
    EXPECT_EQ(listed(), QStringList({"new"}));
    EXPECT_EQ(f.Label11->text(), "new");

    // An added set is written and listed; the label follows only then.
    dialogs.messages.clear();
    f.Edit1->setText("fresh");
    // A free name is written and appended to the end of the list, and only then does the label
    // change.
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(path("fresh.txt")));
    EXPECT_EQ(listed(), QStringList({"new", "fresh"}));
    EXPECT_EQ(f.Label11->text(), "fresh");
}

TEST_F(DeviceSetFilesTest, DeleteAsksRemovesEveryItemOfTheNameAndEmptiesTheLabel) {
    writeFile("gone.txt", morvek::files::joinLines(setLines(196)));
    TForm2& f = open();
    f.ListView1->clear();
    // The same name is listed twice, to check that delete removes every item of that name.
    for (const char* n : {"gone", "keep", "gone"}) f.ListView1->addItem(n);
    // The selected row is "keep", yet the delete follows Edit1's "gone": the file and both items
    // go, and "keep" stays.
    f.ListView1->setCurrentRow(1);
    f.Edit1->setText("gone");
    f.Label11->setText("gone");

    f.BtnDeleteClick(button("BtnDelete"));  // answered No
    EXPECT_EQ(dialogs.questions, QStringList({"gone を削除しますか？"}));
    // After a No, both the file and all three items remain.
    EXPECT_TRUE(QFile::exists(path("gone.txt")));
    EXPECT_EQ(listed().size(), 3);

    // A queued yes lets the second delete go ahead.
    dialogs.answers.push_back(true);
    f.BtnDeleteClick(button("BtnDelete"));
    EXPECT_FALSE(QFile::exists(path("gone.txt")));
    EXPECT_EQ(listed(), QStringList({"keep"}));
    EXPECT_EQ(dialogs.messages, QStringList({"削除しました。"}));
    EXPECT_TRUE(f.Label11->text().isEmpty());
    EXPECT_TRUE(f.Edit1->text().isEmpty());
}

TEST_F(DeviceSetFilesTest, TheListShowsTheFoldersValidSetsNewestFirst) {
    const QStringList lines = setLines(196);
    writeFile("older.txt", morvek::files::joinLines(lines));
    writeFile("newer.txt", morvek::files::joinLines(lines));
    // A text file that is not a set, a reserved device name and a startup file all hold content,
    // yet none of them is listed.
    writeFile("notes.txt", "just some notes\r\n");
    writeFile("con.txt", morvek::files::joinLines(lines));
    writeFile("FMorvekPLC2.txt", "P1;D100:1\r\n");
    const QDateTime now = QDateTime::currentDateTime();
    // Backdates the files, older by one hour and newer by one minute, so the list's newest-first
    // order can be checked.
    for (const auto& [name, age] : {std::pair{"older.txt", 3600}, std::pair{"newer.txt", 60}}) {
        QFile file(path(name));
        // setFileTime works on an open file, so each file is opened first.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    }
    TForm2& f = open();
    EXPECT_EQ(listed(), QStringList({"newer", "older"}));

    // A set written meanwhile by another panel joins the list when the panel opens.
    writeFile("later.txt", morvek::files::joinLines(lines));
    // Reopening the panel rescans the folder. The new name is appended after the existing items
    // even though it is the newest file.
    f.DSETClick(f.DSET);
    EXPECT_EQ(listed(), QStringList({"newer", "older", "later"}));
}

TEST_F(DeviceSetFilesTest, ClickingAnItemMovesItToTheTopAndTheMoveButtonsReorder) {
    TForm2& f = open();
    f.ListView1->clear();
    for (const char* n : {"a", "b", "c"}) f.ListView1->addItem(n);
    // The panel is shown and the list focused, so the synthetic click reaches the list's viewport.
    f.DSETP->show();
    f.ListView1->setFocus();
    QCoreApplication::processEvents();

    // Clicking the third item puts "c" in Edit1, moves it to the top and makes row 0 current.
    QListWidgetItem* third = f.ListView1->item(2);
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.ListView1->visualItemRect(third).center());
    EXPECT_EQ(f.Edit1->text(), "c");
    EXPECT_EQ(listed(), QStringList({"c", "a", "b"}));
    EXPECT_EQ(f.ListView1->currentRow(), 0);

    // The move buttons take no focus: the list keeps it and its selection.
    f.ListView1->setCurrentRow(1);
    QTest::mouseClick(button("BtnDown"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"c", "b", "a"}));
    EXPECT_EQ(f.ListView1->currentRow(), 2);
    QTest::mouseClick(button("BtnUp"), Qt::LeftButton);
    QTest::mouseClick(button("BtnUp"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList({"a", "c", "b"}));
    QTest::mouseClick(button("BtnUp"), Qt::LeftButton);  // already on top
    EXPECT_EQ(listed(), QStringList({"a", "c", "b"}));
}

}  // namespace
