// The panel modes on the window: what each mode shows and stops, and what its
// end connects again.

#include <QListWidget>

#include "app/text_file.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;
// The window and panel fill expected in every panel mode, compared as ARGB from QColor::rgba.
constexpr std::uint32_t kModeBackground = 0xFFADE4FF;

class PanelModesTest : public FormFixture {
protected:
    TForm2& open() {
        FormOptions options = formOptions();
        // A settle time of zero lets the connection steps run without waiting.
        options.connectTimings.settle = std::chrono::milliseconds(0);
        createForm(options);
        return showForm();
    }
    // Mitsubishi chosen off-line (an address without a port): a maker without a PLC.
    void chooseMitsubishiOffline() {
        form->TIP->setText("10.0.0.1");
        form->BM->click();
        ASSERT_EQ(form->State().Plc1Mitsubishi, 1);
    }
    StyledButton* button(const char* name) { return form->control<StyledButton>(QString::fromLatin1(name)); }
    // Reads the window's palette background, which the modes switch between kModeBackground and
    // orange.
    std::uint32_t background() const { return form->palette().color(QPalette::Window).rgba(); }
};

// With no maker and no devices, DSAVE leaves SaveMode at 0, keeps the panel hidden and the maker
// button usable.
TEST_F(PanelModesTest, SaveWithNothingToSaveDoesNothing) {
    TForm2& f = open();
    f.DSAVEClick(f.DSAVE);
    EXPECT_EQ(f.State().SaveMode, 0);
    EXPECT_FALSE(f.DSETP->isVisible());
    EXPECT_TRUE(f.BM->isEnabled());
}

TEST_F(PanelModesTest, SaveModeAsksWritesOnYesListsOnceAndReconnects) {
    TForm2& f = open();
    C& s = f.State();
    chooseMitsubishiOffline();
    s.PageDevices[1][1] = "X0";
    ASSERT_EQ(s.CurrentPage, 0);  // history mode never on
    f.TDB[1]->setText("X40");

    f.DSAVEClick(f.DSAVE);
    EXPECT_EQ(s.SaveMode, 1);
    EXPECT_EQ(s.Monitoring, 0);
    EXPECT_TRUE(f.DSETP->isVisible());
    EXPECT_EQ(background(), kModeBackground);
    EXPECT_EQ(f.PTIP2->fill(), kModeBackground);
    EXPECT_EQ(f.BM->fill(), C::ColorYellow);
    EXPECT_FALSE(f.BM->isEnabled());
    // The maker chosen before the mode is remembered so that ending the mode can choose it again
    // (see the check on Plc1Mitsubishi below).
    EXPECT_EQ(s.RestorePlc1Mitsubishi, 1);
    EXPECT_EQ(button("BtnAdd")->text(), "保存");

    // No: nothing is written, the mode and the panel stay.
    f.Edit1->setText("line");
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_EQ(dialogs.questions, QStringList({"lineを保存しますか？"}));
    EXPECT_FALSE(QFile::exists(path("line.txt")));
    EXPECT_EQ(s.SaveMode, 1);
    EXPECT_TRUE(f.DSETP->isVisible());
    EXPECT_TRUE(f.Label11->text().isEmpty());

    // Yes: written with the rows in page 1, not in a page 0.
    dialogs.answers.push_back(true);
    f.BtnAddClick(button("BtnAdd"));
    const QStringList lines = morvek::files::splitLines(readFile("line.txt"));
    ASSERT_EQ(lines.size(), 196);
    // The file takes the field text "X40", not the stored "X0".
    EXPECT_EQ(lines[1], "1:X40");
    EXPECT_TRUE(s.PageDevices[0][1].isEmpty());
    EXPECT_EQ(s.SaveMode, 0);
    EXPECT_FALSE(f.DSETP->isVisible());
    EXPECT_EQ(background(), C::ColorOrange);
    EXPECT_EQ(f.Label11->text(), "line");
    EXPECT_EQ(s.Plc1Mitsubishi, 1);  // chosen again when the mode ended
    EXPECT_TRUE(f.BM->isEnabled());

    // A second save of the same name is not listed twice.
    f.DSAVEClick(f.DSAVE);
    dialogs.answers.push_back(true);
    f.BtnAddClick(button("BtnAdd"));
    // The empty message list shows that the second save raised no error either.
    EXPECT_EQ(f.ListView1->findItems("line", Qt::MatchExactly).size(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(PanelModesTest, CancelInOpenModeOnTopOfSetupKeepsThePanel) {
    TForm2& f = open();
    C& s = f.State();
    chooseMitsubishiOffline();
    f.DSETClick(f.DSET);
    EXPECT_EQ(s.SetupMode, 1);
    EXPECT_EQ(f.DSET->text(), "完了");
    f.DOPENClick(f.DOPEN);
    EXPECT_EQ(s.OpenMode, 1);
    EXPECT_FALSE(f.DSET->isEnabled());

    // Cancel ends only the open mode; setup stays active with its panel, caption and background.
    f.BCANClick(button("BCAN"));
    EXPECT_EQ(s.OpenMode, 0);
    EXPECT_EQ(s.SetupMode, 1);
    EXPECT_TRUE(f.DSETP->isVisible());
    EXPECT_EQ(f.DSET->text(), "完了");
    EXPECT_TRUE(f.DSET->isEnabled());
    EXPECT_EQ(background(), kModeBackground);

    // Leaving the setup mode with the address PLC1 was last connected to
    // chooses the maker again.
    s.Link1.setHost(f.TIP->text());
    f.DSETClick(f.DSET);
    EXPECT_EQ(s.SetupMode, 0);
    EXPECT_FALSE(f.DSETP->isVisible());
    EXPECT_EQ(f.DSET->text(), "設定");
    EXPECT_EQ(background(), C::ColorOrange);
    EXPECT_EQ(s.Plc1Mitsubishi, 1);
    EXPECT_EQ(f.BM->fill(), C::ColorYellow);
}

TEST_F(PanelModesTest, LeavingSetupAfterTheAddressChangedConnectsNothing) {
    TForm2& f = open();
    C& s = f.State();
    chooseMitsubishiOffline();
    f.Label11->setText("line");
    f.DSETClick(f.DSET);
    f.TIP->setText("10.0.0.99");
    // The address differs from the one chosen with, so no maker is restored. Every maker button
    // turns grey, the set label is cleared and monitoring resumes.
    f.DSETClick(f.DSET);
    EXPECT_FALSE(s.plc1HasMaker());
    for (StyledButton* b : {f.BM, f.BK, f.BO, f.BM2, f.BK2, f.BO2}) EXPECT_EQ(b->fill(), C::ColorGrey);
    EXPECT_TRUE(f.Label11->text().isEmpty());
    EXPECT_EQ(s.Monitoring, 1);
}

// Add checks in order: a maker must be chosen, a file name must be entered, and the name must not
// already be listed.
TEST_F(PanelModesTest, AddNeedsAMakerAndANewName) {
    TForm2& f = open();
    C& s = f.State();
    f.DSETClick(f.DSET);
    f.Edit1->setText("set");
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_EQ(dialogs.messages, QStringList({"PLCを選択してデバイスを入力してください。"}));
    EXPECT_FALSE(QFile::exists(path("set.txt")));

    chooseMitsubishiOffline();
    dialogs.messages.clear();
    f.Edit1->clear();
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_EQ(dialogs.messages, QStringList({"追加するファイル名を入力してください。"}));

    dialogs.messages.clear();
    f.Edit1->setText("set");
    f.BtnAddClick(button("BtnAdd"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(path("set.txt")));
    EXPECT_EQ(f.Label11->text(), "set");
    EXPECT_EQ(s.SetupMode, 1);

    f.BtnAddClick(button("BtnAdd"));
    EXPECT_EQ(dialogs.messages, QStringList({"項目に同じファイル名があります"}));
    EXPECT_EQ(f.ListView1->findItems("set", Qt::MatchExactly).size(), 1);
}

TEST_F(PanelModesTest, AFailedSaveKeepsTheModeTheLabelAndTheList) {
    // A directory named line.txt makes writing the set's file fail, so the error path keeps the
    // mode, the label, DeviceSetName and the list unchanged.
    ASSERT_TRUE(QDir(dir.path()).mkdir("line.txt"));  // the set's file cannot be written
    TForm2& f = open();
    C& s = f.State();
    chooseMitsubishiOffline();
    s.PageDevices[1][1] = "X0";
    f.Label11->setText("before");
    s.DeviceSetName = "before";
    f.DSAVEClick(f.DSAVE);
    f.Edit1->setText("line");
    dialogs.answers.push_back(true);
    f.BtnAddClick(button("BtnAdd"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("line.txt"));
    EXPECT_EQ(s.SaveMode, 1);
    EXPECT_TRUE(f.DSETP->isVisible());
    EXPECT_EQ(f.Label11->text(), "before");
    EXPECT_EQ(s.DeviceSetName, "before");
    EXPECT_TRUE(f.ListView1->findItems("line", Qt::MatchExactly).isEmpty());
}

}  // namespace
