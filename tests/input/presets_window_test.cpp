// Button presets in the real window: typing them, Enter down the list,
// moving them, and recalling one into the field being edited.

#include <QListWidget>

#include "input/input_window_fixture.h"

namespace {

class PresetsTest : public InputWindowTest {
protected:
    // Opens the form with or without the keypad, as the flag says, then shows DSETP so that the
    // DTB preset fields can be tapped. Tests that work on the input fields hide DSETP again.
    void openSettings(bool keypad) {
        openForm(keypad);
        form->DSETP->show();
    }
    // The move buttons are looked up by object name. While a preset is focused, the same two
    // buttons carry preset captions.
    StyledButton* moveUp() { return key("BtnUp"); }
    StyledButton* moveDown() { return key("BtnDown"); }
};

// From "x1a-.z" the field keeps "X1A-.": x and a come through raised to upper case, digit, dash
// and dot stay, and z is dropped.
TEST_F(PresetsTest, TypingKeepsOnlyAddressNumberAndDotCharactersInUpperCase) {
    openSettings(false);
    tap(form->DTB[1]);
    QTest::keyClicks(form->DTB[1], "x1a-.z");
    EXPECT_EQ(form->DTB[1]->text(), "X1A-.");
}

// Tapping a filled preset gives it the pale blue fill and renames both move buttons. It also
// records "DTB3" and index 3 in the state, shows the keypad, and makes BOP[3] visible with the
// preset's text. BOP[4] stays hidden, and DTB[4] was never filled.
TEST_F(PresetsTest, EnteringHighlightsTheFieldAndRenamesTheMoveButtonsUntilLeft) {
    openSettings(true);
    form->DTB[3]->setText("D100");
    tap(form->DTB[3]);
    EXPECT_EQ(form->DTB[3]->fill(), MonitorState::ColorPaleBlue);
    EXPECT_EQ(moveUp()->text(), "プリセット　移動上");
    EXPECT_EQ(moveDown()->text(), "プリセット　移動下");
    EXPECT_EQ(state().FocusedPresetField, "DTB3");
    EXPECT_EQ(form->SelectedPresetIndex, 3);
    EXPECT_TRUE(form->KEYP->isVisible());
    EXPECT_TRUE(form->BOP[3]->isVisible());
    EXPECT_EQ(form->BOP[3]->text(), "D100");
    EXPECT_FALSE(form->BOP[4]->isVisible());

    // Leaving the field undoes every mark: white fill, the plain captions, an empty
    // FocusedPresetField and a hidden keypad.
    leaveField();
    EXPECT_EQ(form->DTB[3]->fill(), MonitorState::ColorWhite);
    EXPECT_EQ(moveUp()->text(), "移動上");
    EXPECT_EQ(moveDown()->text(), "移動下");
    EXPECT_TRUE(state().FocusedPresetField.isEmpty());
    EXPECT_FALSE(form->KEYP->isVisible());
}

TEST_F(PresetsTest, EnterGoesDownWhileThePresetIsFilledElseToTheFileList) {
    openSettings(false);
    // Each case names the preset tapped and the text put in it first. The function picks the
    // widget expected to hold focus, and it is evaluated on the live form after Enter.
    const struct {
        int from;
        const char* text;
        QWidget* (*to)(TForm2&);
    } cases[] = {
        {4, "D4", [](TForm2& f) -> QWidget* { return f.DTB[5]; }},
        {4, "", [](TForm2& f) -> QWidget* { return f.ListView1; }},
        {10, "D10", [](TForm2& f) -> QWidget* { return f.ListView1; }},
    };
    // The cases share one form and run in order. The second case overwrites DTB[4] with "", so the
    // first case's "D4" does not leak into it.
    for (const auto& c : cases) {
        form->DTB[c.from]->setText(c.text);
        tap(form->DTB[c.from]);
        QTest::keyClick(form->DTB[c.from], Qt::Key_Return);
        // The streamed index and text name the failing case.
        EXPECT_EQ(focused(), c.to(*form)) << c.from << " '" << c.text << "'";
    }
}

TEST_F(PresetsTest, MoveButtonsCarryTheFocusedPresetUpAndDownWithinTheTen) {
    openSettings(false);
    form->DTB[1]->setText("D1");
    form->DTB[2]->setText("X20");
    tap(form->DTB[2]);
    // Moving up swaps the texts of DTB[1] and DTB[2]. The pale blue highlight follows the text to
    // DTB[1], but keyboard focus stays on DTB[2].
    tap(moveUp());
    EXPECT_EQ(form->DTB[1]->text(), "X20");
    EXPECT_EQ(form->DTB[2]->text(), "D1");
    EXPECT_EQ(form->DTB[1]->fill(), MonitorState::ColorPaleBlue);
    EXPECT_EQ(form->DTB[2]->fill(), MonitorState::ColorWhite);
    EXPECT_EQ(focused(), form->DTB[2]) << "the move buttons leave the focus where it is";
    tap(moveUp());
    EXPECT_EQ(form->DTB[1]->text(), "X20") << "preset 1 cannot move up";
    // Two moves down carry "X20" from preset 1 to preset 3, and SelectedPresetIndex follows it
    // each step.
    tap(moveDown());
    tap(moveDown());
    EXPECT_EQ(form->DTB[3]->text(), "X20");
    EXPECT_EQ(form->SelectedPresetIndex, 3);

    leaveField();
    tap(moveDown());
    EXPECT_EQ(form->DTB[3]->text(), "X20") << "nothing moves without a focused preset";
    tap(form->DTB[10]);
    tap(moveDown());
    EXPECT_EQ(form->SelectedPresetIndex, 10) << "preset 10 cannot move down";
}

TEST_F(PresetsTest, RecalledPresetReachesTheFieldExactlyAsTypedAndMovesTheFocusOn) {
    openSettings(true);
    form->DTB[3]->setText("D100");
    form->DTB[1]->setText("5000");
    // DSETP is hidden so that the taps reach the input fields and the recall buttons instead of
    // the preset panel.
    form->DSETP->hide();
    tap(form->TIP);
    ASSERT_TRUE(form->BOP[3]->isVisible());
    tap(form->BOP[3]);
    // "D100" lands in TIP unchanged, even though it is not an address octet.
    EXPECT_EQ(form->TIP->text(), "D100") << "no 0-to-255 check";
    EXPECT_EQ(focused(), form->TP);
    tap(form->BOP[1]);
    EXPECT_EQ(form->TP->text(), "5000");
    EXPECT_EQ(focused(), form->BM);
    // No dialog appears for any recall here, not even for the non-numeric text.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PresetsTest, PresetOutsideTheFieldsRangeIsRefused) {
    openSettings(true);
    form->DTB[1]->setText("-1");
    form->DTB[2]->setText("0");
    form->DTB[3]->setText("99000");
    form->DSETP->hide();
    // TD[2] is made the focused row field with a Mitsubishi PLC1. RefreshPresetButtons then
    // rebuilds the BOP buttons from the DTB texts just set.
    form->EnableRowFields();
    state().Plc1Mitsubishi = 1;
    form->TD[2]->setText("7");
    form->TD[2]->setFocus();
    state().FocusedField = "TD2";
    form->RefreshPresetButtons();
    form->KEYP->show();
    tap(form->BOP[1]);
    tap(form->BOP[3]);
    // Both out-of-range presets are refused, and the field keeps "7".
    EXPECT_EQ(form->TD[2]->text(), "7") << "-1 never becomes 65535, 99000 never 33464";

    // Port 0 is refused as well, so TP stays empty.
    tap(form->TP);
    tap(form->BOP[2]);
    EXPECT_EQ(form->TP->text(), "") << "port 0 is no port";
}

TEST_F(PresetsTest, KeypadCharactersReachAPresetOnlyInAPanelModeWhileDashAndDotAlwaysDo) {
    openSettings(true);
    tap(form->DTB[1]);
    tapKeys({"Btn1", "BtnX"});
    // With SetupMode 0, digit and letter keys do not reach the preset.
    EXPECT_EQ(form->DTB[1]->text(), "");
    tapKeys({"BtnHF", "BtnPD"});
    EXPECT_EQ(form->DTB[1]->text(), "-.");
    // Once SetupMode is 1, the same keys append after the "-." already typed.
    state().SetupMode = 1;
    tapKeys({"Btn1", "BtnX"});
    EXPECT_EQ(form->DTB[1]->text(), "-.1X");
}

}  // namespace
