// The whole panel by keyboard against the simulator, through real key events
// only: connect, page, pick and output a bit, undo it, save a set, quit, start
// again and open the set.

#include <QApplication>
#include <QListWidget>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

class KeyboardPlcsimTest : public FormFixture {
protected:
    TForm2& startFastForm() {
        FormOptions options = plcsimOptions();
        form = std::make_unique<TForm2>(options);
        return showForm();
    }


    morvek::plcsim::Simulator sim;
};

TEST_F(KeyboardPlcsimTest, ConnectPageOutputUndoSaveQuitAndOpenTheSetAgain) {
    sim.start();
    const QString port = QString::number(sim.ports().mcUdp);
    startFastForm();
    MonitorState* s = &form->State();

    // F1 and F2 reach the address and port; F3 connects Mitsubishi over UDP.
    press(Qt::Key_F1);
    ASSERT_EQ(QApplication::focusWidget(), form->TIP);
    type("127.0.0.1");
    press(Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), form->TP);
    type(port);
    ASSERT_EQ(form->TIP->text(), "127.0.0.1");
    ASSERT_EQ(form->TP->text(), port);
    press(Qt::Key_F3);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    ASSERT_EQ(s->Plc1Mitsubishi, 1);
    ASSERT_EQ(s->Monitoring, 1);
    ASSERT_EQ(form->TDB[1]->text(), "X0");

    // PageDown moves the rows one block on (confirmed outside history mode).
    dialogs.answers.push_back(true);
    press(Qt::Key_PageDown);
    ASSERT_EQ(form->TDB[1]->text(), "X100");
    ASSERT_EQ(form->TDB[16]->text(), "X1F0");

    // Left steps to the row's fields and then picks its first bit; Enter is ENT.
    for (int i = 0; i < 4 && s->SelectedBit.isEmpty(); ++i) press(Qt::Key_Left);
    ASSERT_EQ(s->SelectedBit, "B1_1");
    press(Qt::Key_Return);
    ASSERT_WAIT_EQ(sim.word("X100").value_or(0xDEAD), std::uint16_t(1), 3000);
    EXPECT_EQ(form->FNames, QStringList({"P1;X100:0"}));
    // ENT spent the pick: the bit shows the operator's ON once it is read back.
    ASSERT_WAIT_EQ(form->BitButton[1][1]->fill(), MonitorState::ColorBlue, 3000);
    ASSERT_WAIT_EQ(s->RowValuePending[1].load(), std::uint8_t(0), 3000);
    EXPECT_TRUE(s->SelectedBit.isEmpty());

    // Esc undoes it.
    press(Qt::Key_Escape);
    ASSERT_WAIT_EQ(sim.word("X100").value_or(0xDEAD), std::uint16_t(0), 3000);
    EXPECT_TRUE(form->FNames.isEmpty());

    // F11 turns history mode on (the rows become page 1); F9 opens the save
    // mode; the name is typed into Edit1 and Enter saves it after a Yes.
    press(Qt::Key_F11);
    ASSERT_TRUE(form->SW21->isChecked());
    press(Qt::Key_F9);
    ASSERT_EQ(s->SaveMode, 1);
    ASSERT_TRUE(form->DSETP->isVisible());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->Edit1);
    type("line1");
    dialogs.answers.push_back(true);
    press(Qt::Key_Return);
    ASSERT_EQ(dialogs.questions.last(), "line1を保存しますか？");
    ASSERT_EQ(s->SaveMode, 0);
    EXPECT_FALSE(form->DSETP->isVisible());
    EXPECT_EQ(form->Label11->text(), "line1");
    EXPECT_EQ(s->Plc1Mitsubishi, 1);  // connected again after the mode
    ASSERT_TRUE(QFile::exists(path("line1.txt")));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();

    // Quit and start again: nothing is connected, the set is listed.
    destroyForm();
    startFastForm();
    s = &form->State();
    ASSERT_FALSE(s->plc1HasMaker());
    ASSERT_EQ(form->ListView1->count(), 1);
    EXPECT_EQ(form->ListView1->item(0)->text(), "line1");

    // F8 opens the open mode on the list; Enter takes the set's name; F8 opens it.
    press(Qt::Key_F8);
    ASSERT_EQ(s->OpenMode, 1);
    ASSERT_EQ(QApplication::focusWidget(), form->ListView1);
    press(Qt::Key_Return);
    ASSERT_EQ(form->Edit1->text(), "line1");
    press(Qt::Key_F8);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(s->OpenMode, 0);
    EXPECT_EQ(s->Plc1Mitsubishi, 1);
    EXPECT_EQ(form->TIP->text(), "127.0.0.1");
    EXPECT_EQ(form->TP->text(), port);
    EXPECT_EQ(form->Label11->text(), "line1");
    for (int n = 1; n <= RowCount; ++n)
        EXPECT_EQ(form->TDB[n]->text(), QStringLiteral("X%1").arg(0x100 + 0x10 * (n - 1), 0, 16).toUpper());
    EXPECT_EQ(s->Monitoring, 1);

    // Polling runs on the rows that came back.
    ASSERT_TRUE(sim.setWord("X100", 5));
    WAIT_EQ(form->TD[1]->text(), QString("5"), 3000);
}

}  // namespace
