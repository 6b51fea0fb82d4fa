// History mode, the page keys, the page label and the large IN display
// through the real window.

#include "output/output_window_fixture.h"

namespace {

// Drives the output window through real clicks to check paging: the page-up key BPU, the page-down
// key BPD, the history switch SW21, the page label LBR3 and the large IN panel. Outside history
// mode a page key moves the row block by the device letter's step, after one question per
// history-mode-off period. In history mode the keys step through PageCount stored pages, wrapping
// at both ends, with no question. Each test arranges state through state(), preloads
// dialogs.answers for any question, clicks, then reads back the rows, fills, labels and state
// fields.
const QString kNotInHistoryMode = QStringLiteral("履歴モードではありません。実行しますか？");

class HistoryPagesTest : public OutputWindowTest {
protected:
    // Shows the history switch, both page keys and the page label after the base setup, so the
    // tests click and check widgets that are on screen.
    void SetUp() override {
        OutputWindowTest::SetUp();
        for (QWidget* w : {static_cast<QWidget*>(form->SW21), static_cast<QWidget*>(form->BPU),
                           static_cast<QWidget*>(form->BPD), static_cast<QWidget*>(form->LBR3)})
            w->show();
    }
    // Chooses Mitsubishi on PLC1 and gives row n the letter plus firstNumber + step*(n-1), written
    // in the given base and upper case, then starts polling; ("X", 0, 16, 16) gives X0, X10 … XF0
    // in row 16, since 15*16 = 0xF0.
    void mitsubishiRows(const QString& letter, int firstNumber, int step, int base) {
        state().Plc1Mitsubishi = 1;
        for (int n = 1; n <= RowCount; ++n)
            setDevice(n, letter + QString::number(firstNumber + step * (n - 1), base).toUpper());
        state().Monitoring = 1;
    }
    // Clicks only when the checked state differs, so asking for the current state does nothing.
    void historyMode(bool on) {
        if (form->SW21->isChecked() != on) QTest::mouseClick(form->SW21, Qt::LeftButton);
    }
    // Collects the texts of rows 1 to RowCount in order; index 0 of TDB is not read.
    QStringList rows() {
        QStringList out;
        for (int n = 1; n <= RowCount; ++n) out << form->TDB[n]->text();
        return out;
    }
};

// With no maker chosen a page key only shows a message, and SetupMode selects which one; polling,
// set on before the click, ends up stopped.
TEST_F(HistoryPagesTest, PageKeysWithoutAMakerOnlyTellTheOperator) {
    struct Case {
        bool setup;
        const char* message;
    };
    for (const Case& c : {Case{false, "PLC1 に接続してください。"}, Case{true, "アドレス、PORT入力してPLCを選択してください。"}}) {
        dialogs.messages.clear();
        state().SetupMode = c.setup ? 1 : 0;
        state().Monitoring = 1;
        QTest::mouseClick(form->BPD, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(state().Monitoring, 0) << "polling stays stopped";
        EXPECT_TRUE(dialogs.questions.isEmpty());
    }
}

// Rows start as X0 … XF0, so a move down gives X100 … X1F0 and a move up returns to the starting
// rows.
TEST_F(HistoryPagesTest, OutsideHistoryModeTheBlockMoveIsConfirmedOncePerPeriod) {
    mitsubishiRows("X", 0, 16, 16);
    const QStringList before = rows();

    // Declined: nothing moves, polling stays stopped and ENT grey.
    dialogs.answers = {false};
    // The single preloaded false answers the question, so the block stays put.
    QTest::mouseClick(form->BPD, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions, QStringList({kNotInHistoryMode}));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_STREQ(colourName(fillOf("BOK")), "Grey");

    // After a yes the move happens and polling restarts.
    dialogs.answers = {true};
    QTest::mouseClick(form->BPD, Qt::LeftButton);
    EXPECT_EQ(rows().first(), "X100");
    EXPECT_EQ(rows().last(), "X1F0");
    EXPECT_EQ(state().Monitoring, 1);
    // PagingConfirmed is now set, so the move up raises no second question.
    QTest::mouseClick(form->BPU, Qt::LeftButton);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(dialogs.questions.size(), 2) << "asked once per history-mode-off period";

    // Switching history mode on and back off clears PagingConfirmed, so the next page key asks
    // again and makes a third question.
    historyMode(true);
    historyMode(false);
    EXPECT_EQ(state().PagingConfirmed, 0);
    dialogs.answers = {true};
    QTest::mouseClick(form->BPD, Qt::LeftButton);
    EXPECT_EQ(dialogs.questions.size(), 3);
}

// PagingConfirmed is preset, so no question is asked; row 1 is X0, so moving up has number part 0
// and the rows stay, yet the grid is still reset.
TEST_F(HistoryPagesTest, APageKeyResetsTheGridAndUpFromTheFirstBlockMovesNothing) {
    mitsubishiRows("X", 0, 16, 16);
    state().PagingConfirmed = 1;
    paint("B3_1", C::ColorBlue);
    paint("B4_2", C::ColorYellow);
    paint("TD5", C::ColorBlue);
    state().RowLastValue[6] = 42;
    state().SelectedBit = "B4_2";
    paint("Panel4", C::ColorBlack);
    const QStringList before = rows();
    QTest::mouseClick(form->BPU, Qt::LeftButton);
    EXPECT_EQ(rows(), before) << "number part 0: nothing moves";
    // The reset restores bit, TD and panel colours, zeroes the row's last value, clears the
    // selected bit, selects row 1 and puts focus on ENT (BOK).
    EXPECT_STREQ(colourName(bit(3, 1)->fill()), "Grey");
    EXPECT_STREQ(colourName(bit(4, 2)->fill()), "White");
    EXPECT_STREQ(colourName(fillOf("TD5")), "White");
    EXPECT_STREQ(colourName(fillOf("Panel4")), "Orange");
    EXPECT_STREQ(colourName(fillOf("Panel1")), "Black");
    EXPECT_EQ(state().RowLastValue[6], 0);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_EQ(state().SelectedRow, 1);
    EXPECT_EQ(state().Monitoring, 1);
    EXPECT_EQ(QApplication::focusWidget(), form->BOK);
}

TEST_F(HistoryPagesTest, HistoryModePagesWrapBothWays) {
    mitsubishiRows("D", 0, 1, 10);
    // Page p, row n holds D(p*100 + n), so page 10, row 1 is D1001 and row 16 is D1016.
    for (int p = 1; p <= PageCount; ++p)
        for (int n = 1; n <= RowCount; ++n) state().PageDevices[p][n] = QStringLiteral("D%1").arg(p * 100 + n);
    // Switching on starts at page 1 with an opaque red label (ARGB 0xFFFF0000) and disables BUT.
    historyMode(true);
    EXPECT_EQ(state().CurrentPage, 1);
    EXPECT_EQ(form->LBR3->text(), "P 1");
    EXPECT_EQ(form->LBR3->textColor(), 0xFFFF0000u);
    EXPECT_FALSE(form->BUT->isEnabled());

    // Up from page 1 wraps to page 10.
    QTest::mouseClick(form->BPU, Qt::LeftButton);
    EXPECT_EQ(form->LBR3->text(), "P10");
    EXPECT_EQ(state().CurrentPage, 10);
    EXPECT_EQ(rows().first(), "D1001");
    EXPECT_EQ(rowDevice(16), "D1016");
    // Down from page 10 wraps to page 1, whose row 1 now reads D0 and not D101.
    QTest::mouseClick(form->BPD, Qt::LeftButton);
    EXPECT_EQ(form->LBR3->text(), "P 1");
    EXPECT_EQ(rows().first(), "D0") << "switching history mode on stored the rows into page 1";
    QTest::mouseClick(form->BPD, Qt::LeftButton);
    EXPECT_EQ(form->LBR3->text(), "P 2");
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no confirmation in history mode";
    EXPECT_EQ(state().Monitoring, 1);

    // Switching off turns the label pink and re-enables BUT.
    historyMode(false);
    EXPECT_EQ(form->LBR3->textColor(), C::ColorPink);
    EXPECT_TRUE(form->BUT->isEnabled());
    EXPECT_EQ(state().CurrentPage, 2) << "switching off keeps the page";
}

// A double click on the label rotates the pages so the current page 4 becomes page 1: old pages 4
// to 10 fill pages 1 to 7 and old pages 1 to 3 fill pages 8 to 10; index 0 is unused.
TEST_F(HistoryPagesTest, DoubleClickOnThePageLabelMakesTheCurrentPageTheFirst) {
    for (int p = 1; p <= PageCount; ++p) state().PageDevices[p][1] = QStringLiteral("D%1").arg(p);
    state().CurrentPage = 4;
    form->LBR3->setText("P 4");
    QTest::mouseDClick(form->LBR3, Qt::LeftButton);
    EXPECT_EQ(state().CurrentPage, 1);
    EXPECT_EQ(form->LBR3->text(), "P 1");
    const char* expected[] = {"", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D1", "D2", "D3"};
    for (int p = 1; p <= PageCount; ++p) EXPECT_EQ(state().PageDevices[p][1], expected[p]) << "page " << p;
    // Now the current page is 1, so a second double click leaves the order unchanged.
    QTest::mouseDClick(form->LBR3, Qt::LeftButton);
    EXPECT_EQ(state().PageDevices[1][1], "D4") << "page 1 is not rotated";
}

// SINB decides whether Panel18 shows, and in setup mode SINBClick hides it; a double click on
// INBitL unchecks SINB and hides the panel.
TEST_F(HistoryPagesTest, TheLargeInDisplayAndTheFileNameLabel) {
    form->SINB->show();
    form->SINB->setEnabled(true);
    EXPECT_TRUE(form->Panel18->isVisible());
    QTest::mouseClick(form->SINB, Qt::LeftButton);  // on
    EXPECT_TRUE(form->Panel18->isVisible());
    state().SetupMode = 1;
    form->SINBClick(form->SINB);
    EXPECT_FALSE(form->Panel18->isVisible());
    state().SetupMode = 0;
    form->SINBClick(form->SINB);
    EXPECT_TRUE(form->Panel18->isVisible());
    QTest::mouseDClick(form->INBitL, Qt::LeftButton);
    EXPECT_FALSE(form->SINB->isChecked());
    EXPECT_FALSE(form->Panel18->isVisible());

    // Clicking Label11 clears the file name only while no PLC1 maker is set.
    form->Label11->setText("set1");
    state().Plc1Omron = 1;
    QTest::mouseClick(form->Label11, Qt::LeftButton);
    EXPECT_EQ(form->Label11->text(), "set1") << "kept while a PLC is chosen";
    state().Plc1Omron = 0;
    QTest::mouseClick(form->Label11, Qt::LeftButton);
    EXPECT_TRUE(form->Label11->text().isEmpty());
}

}  // namespace
