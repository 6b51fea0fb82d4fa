// The on-screen keypad in the real window: its keys' places, typing by taps
// into the focused field, the keys it injects, its colours, and starting
// the panel with the keypad switched on.

#include "input/input_window_fixture.h"
#include "ui/virtual_keys.h"

namespace {

// All setup comes from InputWindowTest; openForm, tap, tapKeys, state and focused are used through
// it.
class KeypadTest : public InputWindowTest {};

// The panel is 1024 by 157 and holds exactly 41 direct children: 10 presets and 31 keys. Each must
// lie inside the panel, be at least 48 by 44, take no focus and overlap no other key.
TEST_F(KeypadTest, KeysFillThePanelInTheirAreasAndRowsAndAreLargeEnoughForAThumb) {
    openForm();
    const QRect panel(QPoint(0, 0), form->KEYP->size());
    ASSERT_EQ(panel.size(), QSize(1024, 157));
    QList<QWidget*> keys;
    // FindDirectChildrenOnly keeps widgets nested inside a key out of the count.
    for (QWidget* w : form->KEYP->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) keys << w;
    ASSERT_EQ(keys.size(), 10 + 31);
    int covered = 0;
    for (QWidget* k : keys) {
        const auto name = k->objectName().toStdString();
        EXPECT_TRUE(panel.contains(k->geometry())) << name;
        EXPECT_GE(k->width(), 48) << name;
        EXPECT_GE(k->height(), 44) << name;
        // NoFocus is what lets a tap leave the focus in the edited field, as the typing test
        // checks.
        EXPECT_EQ(k->focusPolicy(), Qt::NoFocus) << name;
        for (QWidget* other : keys)
            if (other != k) {
                EXPECT_FALSE(k->geometry().intersects(other->geometry())) << name << " overlaps " << other->objectName().toStdString();
            }
        covered += k->width() * k->height();
    }
    // Integer arithmetic: 1024 * 157 * 3 / 4 = 120576 pixels must be covered.
    EXPECT_GT(covered, panel.width() * panel.height() * 3 / 4) << "the keys fill the panel";

    auto at = [&](const QString& name) { return form->FindComponent(name)->geometry(); };
    // Areas from left to right, each starting right of the one before.
    const char* areaOrder[] = {"BOP1", "BtnL", "BtnR", "BtnX", "Btn1", "BtnHF", "BBS"};
    for (std::size_t i = 1; i < std::size(areaOrder); ++i)
        EXPECT_GT(at(areaOrder[i]).left(), at(areaOrder[i - 1]).right()) << areaOrder[i];
    // Presets: BOP9 BOP7 BOP5 BOP3 BOP1 over BOP10 BOP8 BOP6 BOP4 BOP2.
    const int top[] = {9, 7, 5, 3, 1};
    for (int c = 0; c < 5; ++c) {
        const QRect upper = at(QStringLiteral("BOP%1").arg(top[c]));
        const QRect lower = at(QStringLiteral("BOP%1").arg(top[c] + 1));
        EXPECT_EQ(upper.left(), lower.left());
        EXPECT_LT(upper.bottom(), lower.top());
        if (c > 0) {
            EXPECT_GT(upper.left(), at(QStringLiteral("BOP%1").arg(top[c - 1])).right());
        }
    }
    // Three rows: each row's keys share a top edge, rows go down in order.
    const std::vector<std::vector<const char*>> rows = {
        {"BtnL", "BtnR", "BtnX", "Btn1", "Btn2", "Btn3", "Btn4", "Btn5", "BtnHF", "BBS", "BtnCLR"},
        {"BtnU", "Btn00", "BtnY", "Btn6", "Btn7", "Btn8", "Btn9", "Btn0", "BtnPD", "BENT", "BtnDOL"},
        {"BtnDN", "Btn000", "BtnW", "BtnA", "BtnB", "BtnC", "BtnD", "BtnE", "BtnF"},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            EXPECT_EQ(at(rows[r][i]).top(), at(rows[r][0]).top()) << rows[r][i];
            if (i > 0) {
                EXPECT_GT(at(rows[r][i]).left(), at(rows[r][i - 1]).right()) << rows[r][i];
            }
        }
        if (r > 0) {
            EXPECT_GT(at(rows[r][0]).top(), at(rows[r - 1][0]).bottom());
        }
    }
    // BENT appears in row 2's list only; this check makes it reach down to the bottom of row 3.
    EXPECT_EQ(at("BENT").bottom(), at("BtnW").bottom()) << "ENT spans rows 2 and 3";
}

// childAt at each key's centre must return the key itself, so no part of the enlarged display lies
// over it.
TEST_F(KeypadTest, KeypadUpCoversTheEnlargedDisplaySoEveryKeyCanBeTapped) {
    openForm(true);
    ASSERT_TRUE(form->Panel18->isVisible());
    form->DTB[9]->setText("D1");
    tap(form->TIP);
    for (const char* name : {"BOP9", "BtnL", "Btn000", "BtnX", "Btn1", "BENT"}) {
        QWidget* k = form->FindComponent(name);
        const QPoint centre = k->mapTo(form.get(), k->rect().center());
        EXPECT_EQ(form->childAt(centre), k) << name;
    }
}

// keypadOn only sets the check state of SKBON; at start the switch and the keypad both stay hidden
// for either value.
TEST_F(KeypadTest, KeypadOptionStartsWithTheKeypadSwitchOnAndTheWindowOtherwiseAsDefined) {
    for (bool keypad : {true, false}) {
        FormOptions options = formOptions();
        options.keypadOn = keypad;
        createForm(options);
        showForm();
        EXPECT_EQ(form->SKBON->isChecked(), keypad);
        EXPECT_FALSE(form->SKBON->isVisible());
        EXPECT_FALSE(form->KEYP->isVisible());
        destroyForm();
    }
}

TEST_F(KeypadTest, WindowOpensWithNoFieldFocused) {
    createForm();
    showForm();
    // The form itself holds the focus, not any field.
    EXPECT_EQ(focused(), form.get());
}

TEST_F(KeypadTest, AFieldGainingTheFocusAsTheWindowIsActivatedRunsItsEnterStep) {
    openForm(true);
    // The tap that activates the window lands on the field: that is a move.
    form->TIP->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(form->KEYP->isVisible());
    tap(form->TIP);
    EXPECT_TRUE(form->KEYP->isVisible());
    EXPECT_EQ(state().EditingTIP, 1);
    tapKeys({"Btn7"});
    EXPECT_EQ(form->TIP->text(), "7");
}

TEST_F(KeypadTest, AddressAndPortAreTypedByTapsAndEntMovesOnToTheMakerButton) {
    openForm(true);
    form->TP->setText("80");
    tap(form->TIP);
    ASSERT_TRUE(form->KEYP->isVisible());
    tapKeys({"Btn1", "Btn2", "Btn7", "BtnPD", "Btn0", "BtnPD", "Btn0", "BtnPD", "Btn1"});
    EXPECT_EQ(form->TIP->text(), "127.0.0.1");
    EXPECT_EQ(focused(), form->TIP) << "keypad keys leave the focus in the field";
    tapKeys({"BBS"});
    EXPECT_EQ(form->TIP->text(), "127.0.0.") << "backspace reaches the field as a key press";
    tapKeys({"Btn1", "BENT"});
    EXPECT_EQ(focused(), form->TP);
    tapKeys({"Btn5", "Btn0", "Btn2", "Btn0"});
    // The first tap after entering TP replaces the old "80" rather than adding to it.
    EXPECT_EQ(form->TP->text(), "5020") << "the selected old port is replaced";
    tapKeys({"Btn0", "Btn0"});
    // "502000" is over 65535, so the port filter empties the field.
    EXPECT_EQ(form->TP->text(), "") << "502000 is no port";
    tapKeys({"Btn5", "Btn0", "Btn2", "Btn0", "BENT"});
    EXPECT_EQ(focused(), form->BM);
    // Leaving TP for the maker button hides the keypad.
    EXPECT_FALSE(form->KEYP->isVisible());
    EXPECT_EQ(form->TP->text(), "5020");
}

// The focus and the MonitorState flags are set directly instead of by taps, so the keys are routed
// by SelectedRow, EditingTDB and EditingTD. Three backspaces on "X120-4" give "X120-", then
// "X120", then "X10".
TEST_F(KeypadTest, DeviceKeysFollowTheRowsMakerAndValueKeysKeepOneWord) {
    openForm(true);
    MonitorState& s = state();
    form->EnableRowFields();
    s.Plc1Mitsubishi = 1;
    form->TDB[3]->setFocus();
    s.SelectedRow = 3;
    s.EditingTDB = 1;
    s.FocusedField = "TDB3";
    form->TDB[3]->setText("");
    tapKeys({"BtnX", "Btn1", "Btn2"});
    EXPECT_EQ(form->TDB[3]->text(), "X120");
    tapKeys({"BtnHF", "Btn4"});
    EXPECT_EQ(form->TDB[3]->text(), "X120-4");
    tapKeys({"BBS", "BBS", "BBS"});
    EXPECT_EQ(form->TDB[3]->text(), "X10");

    // Row 10 routed to PLC2, whose maker is Omron: channel numbers only.
    s.RowOnPlc2[10] = 1;
    s.Plc2Omron = 1;
    s.SelectedRow = 10;
    form->TDB[10]->setText("");
    tapKeys({"BtnX", "Btn1", "Btn2"});
    EXPECT_EQ(form->TDB[10]->text(), "12");

    s.EditingTDB = 0;
    s.EditingTD = 1;
    s.SelectedRow = 4;
    form->TD[4]->setText("");
    tapKeys({"Btn9", "Btn9", "Btn000"});
    EXPECT_EQ(form->TD[4]->text(), "99") << "99000 is refused, not written as 33464";
    tapKeys({"Btn00"});
    EXPECT_EQ(form->TD[4]->text(), "9900");
}

TEST_F(KeypadTest, EntArrowsAndBackspaceTravelAsKeyPressesToTheFocusedField) {
    openForm(true);
    QList<quint16> windowKeys;
    // Records every key that reaches the window's key-down handler, so the check below proves the
    // arrows and backspace were sent as key presses, in tap order.
    form->setFormKeyDownHandler([&](QObject*, quint16& k, QChar&, Qt::KeyboardModifiers) { windowKeys << k; });
    form->NODE->setText("12");
    tap(form->NODE);
    // end(false) moves the caret to the end without selecting, so BBS deletes the "2".
    form->NODE->end(false);
    tapKeys({"BtnU", "BtnDN", "BtnL", "BtnR", "BBS"});
    EXPECT_EQ(windowKeys, (QList<quint16>{vk::Up, vk::Down, vk::Left, vk::Right, vk::Back}));
    EXPECT_EQ(form->NODE->text(), "1");
    tapKeys({"BENT"});
    EXPECT_EQ(focused(), form->BO);
}

// Orange is the default. SetupMode takes effect only through an explicit PaintKeypad, while the
// SaveMode colour appears after the next tap repaints the keypad.
TEST_F(KeypadTest, KeypadIsPaleBlueInThePanelModesAndOrangeOtherwise) {
    openForm(true);
    EXPECT_EQ(form->KEYP->fill(), MonitorState::ColorOrange);
    state().SetupMode = 1;
    form->PaintKeypad();
    EXPECT_EQ(form->KEYP->fill(), 0xFFADE4FFu);
    EXPECT_EQ(form->KEYP->stroke(), 0xFFADE4FFu);
    state().SetupMode = 0;
    state().SaveMode = 1;
    tap(form->TIP);
    EXPECT_EQ(form->KEYP->fill(), 0xFFADE4FFu);
    state().SaveMode = 0;
    tap(form->TP);
    EXPECT_EQ(form->KEYP->fill(), MonitorState::ColorOrange);
}

}  // namespace
