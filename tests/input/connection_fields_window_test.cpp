// The connection fields in the real window: typing filters, Enter moves,
// PLC2 fields copying PLC1's, the keypad while a field is edited, and
// dropping a selected PLC whose address or port changed.


#include "input/input_window_fixture.h"
#include "ui/virtual_keys.h"

namespace {

// The range message the window shows when a dotted part of an address is above 255. The tests
// compare whole message lists against it, so it must match the window's text exactly.
const QString kPartRange = QStringLiteral("各値は0〜255にしてください");

class ConnectionFieldsTest : public InputWindowTest {
protected:
    // Each test opens the form through the fixture before doing anything else.
    void SetUp() override { openForm(); }

    // Types into a field as the operator does: tap it, then the keys.
    void type(StyledEdit* field, const QString& keys) {
        // A field that already has the focus is not tapped again, so several calls in a row keep
        // typing into the same edit without repeating what a tap does.
        if (!field->hasFocus()) tap(field);
        QTest::keyClicks(field, keys);
    }
    void clearAndType(StyledEdit* field, const QString& keys) {
        // Clearing first means the filter judges only the keys typed in this case, not text left
        // by an earlier case.
        field->clear();
        type(field, keys);
    }

    // PLC1 (and, when asked, PLC2) selected, polling running, the page and
    // routing controls enabled as a connection leaves them.
    void selectMakers(bool plc2) {
        // Sets the selection flags straight in the state, without connecting, so the drop tests
        // start from a known selected state.
        state().Plc1Mitsubishi = 1;
        if (plc2) state().Plc2Omron = 1;
        state().Monitoring = 1;
        state().PlcSwapped = 1;
        // Selected maker keys and BOK are cyan; the drop tests expect every one of them grey
        // afterwards.
        form->ChangeFillColor("BM", C::ColorCyan, 0);
        form->ChangeFillColor("BO2", C::ColorCyan, 0);
        form->ChangeFillColor("BOK", C::ColorCyan, 0);
        // These controls are enabled here so that finding them disabled later shows that the drop
        // turned them off.
        for (QWidget* w : {static_cast<QWidget*>(form->BPU), static_cast<QWidget*>(form->Switch1),
                           static_cast<QWidget*>(form->SINB), static_cast<QWidget*>(form->RowSwitch[9])})
            w->setEnabled(true);
    }
};

TEST_F(ConnectionFieldsTest, AddressFilterTakesBackAFifthPartAndReportsEachPartAbove255) {
    // The trailing dot would start a fifth part. The filter takes that keystroke back without a
    // message.
    type(form->TIP, "192.168.0.1.");
    EXPECT_EQ(form->TIP->text(), "192.168.0.1");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // 300 is above 255. The text stays as typed and exactly one message is shown.
    clearAndType(form->TIP, "192.168.0.300");
    EXPECT_EQ(form->TIP->text(), "192.168.0.300") << "the text is left for the operator to correct";
    EXPECT_EQ(dialogs.messages, QStringList{kPartRange});

    // Every further keystroke while a part stays above 255 says so again.
    dialogs.messages.clear();
    form->TIP2->setText("1.2.3.30");
    tap(form->TIP2);
    form->TIP2->end(false);
    QTest::keyClicks(form->TIP2, "9");
    EXPECT_EQ(dialogs.messages, QStringList{kPartRange});
    QTest::keyClicks(form->TIP2, "9");
    EXPECT_EQ(dialogs.messages.size(), 2);
}

// Each row shows what remains after typing. A port of 0 or 65536 empties the field while 65535
// stays. A lone "-" empties TP2. NODE keeps 254 but empties at 255 and at 256.
TEST_F(ConnectionFieldsTest, PortAndNodeFieldsEmptyOnTheKeystrokeThatLeavesTheirRange) {
    const struct {
        StyledEdit* field;
        const char* typed;
        const char* left;
    } cases[] = {
        {form->TP, "0", ""},        {form->TP, "65535", "65535"}, {form->TP, "65536", ""}, {form->TP2, "-", ""},
        {form->TP2, "502", "502"},  {form->NODE, "256", ""},      {form->NODE, "255", ""}, {form->NODE, "254", "254"},
    };
    for (const auto& c : cases) {
        clearAndType(c.field, c.typed);
        EXPECT_EQ(c.field->text(), QString(c.left)) << c.field->objectName().toStdString() << " " << c.typed;
    }
}

TEST_F(ConnectionFieldsTest, ScanTimeTakesDigitsUpTo10000AndThePollKeepsTheLastValidPause) {
    form->DSETP->show();
    tap(form->SCANTIME);
    EXPECT_TRUE(form->KEYP->isVisible()) << "the scan time always brings the keypad up";
    form->SCANTIME->selectAll();
    // "a" and "-" are dropped and the digits 12 stay. The poll pause in the state follows each
    // keystroke that leaves a valid value.
    QTest::keyClicks(form->SCANTIME, "a-12");
    EXPECT_EQ(form->SCANTIME->text(), "12");
    EXPECT_EQ(state().ScanTimeMs, 12);

    // After 12, the zeros give 120 and then 1200. The third zero would make 12000, which is above
    // 10000, so that keystroke is refused and both the text and the pause stay at 1200.
    QTest::keyClicks(form->SCANTIME, "000");  // 12000 is above the largest pause
    EXPECT_EQ(form->SCANTIME->text(), "1200");
    EXPECT_EQ(state().ScanTimeMs, 1200);

    form->SCANTIME->selectAll();
    QTest::keyClick(form->SCANTIME, Qt::Key_Backspace);
    EXPECT_EQ(form->SCANTIME->text(), "");
    EXPECT_EQ(state().ScanTimeMs, 1200) << "an empty field keeps the last valid pause";

    // Leaving the field hides the keypad, clears the editing flag and writes the pause in force
    // back into the empty field.
    leaveField();
    EXPECT_FALSE(form->KEYP->isVisible());
    EXPECT_EQ(state().EditingSCANTIME, 0);
    EXPECT_EQ(form->SCANTIME->text(), "1200") << "the field shows the pause in force";
}

TEST_F(ConnectionFieldsTest, EnterMovesOnAndStillReachesTheWindowsKeys) {
    QList<quint16> windowKeys;
    // Records every key code that reaches the window's own key handler, so the test can show that
    // Enter is not swallowed by the field.
    form->setFormKeyDownHandler([&](QObject*, quint16& k, QChar&, Qt::KeyboardModifiers) { windowKeys << k; });
    const struct {
        StyledEdit* from;
        QWidget* to;
        bool selectsAll;
    } cases[] = {
        {form->TIP, form->TP, true},  {form->TP, form->BM, false},  {form->TIP2, form->TP2, true},
        {form->TP2, form->BM2, false}, {form->NODE, form->BO, false},
    };
    for (const auto& c : cases) {
        // The ports are reset on each pass, so the select-all check compares against known text.
        form->TP->setText("5000");
        form->TP2->setText("6000");
        tap(c.from);
        windowKeys.clear();
        // Return moves the focus as the table says. An address goes to its port, with the port's
        // text selected. A port goes to its maker key, and NODE goes to BO.
        QTest::keyClick(c.from, Qt::Key_Return);
        EXPECT_EQ(focused(), c.to) << c.from->objectName().toStdString();
        if (c.selectsAll) {
            auto* next = qobject_cast<StyledEdit*>(c.to);
            EXPECT_EQ(next->selectedText(), next->text()) << "the next digits replace the old port";
        }
        // Each Return also reaches the window handler, exactly once.
        EXPECT_EQ(windowKeys, QList<quint16>{vk::Return});
    }
}

TEST_F(ConnectionFieldsTest, ClickOnAnEmptyPlc2FieldCopiesPlc1s) {
    form->TIP->setText("192.168.3.39");
    form->TP->setText("5000");
    // Tapping an empty PLC2 address copies PLC1's address and selects it, so typing replaces it.
    tap(form->TIP2);
    EXPECT_EQ(form->TIP2->text(), "192.168.3.39");
    EXPECT_EQ(form->TIP2->selectedText(), "192.168.3.39");
    tap(form->TP2);
    EXPECT_EQ(form->TP2->text(), "5000");

    // PLC1's address is changed after TIP2 was filled, to show that copying happens only into an
    // empty field.
    form->TIP->setText("10.0.0.1");
    tap(form->TIP2);
    EXPECT_EQ(form->TIP2->text(), "192.168.3.39") << "a filled field keeps its text";
}

TEST_F(ConnectionFieldsTest, LeavingAChangedAddressOrPortDropsSelectedPlcs) {
    // The same scenario runs for the address and for the port. The selection and the grid are
    // rebuilt on each pass, because the previous pass dropped them.
    for (StyledEdit* field : {form->TIP, form->TP}) {
        form->TIP->setText("127.0.0.1");
        form->TP->setText("5000");
        selectMakers(true);
        form->SINB->setIsChecked(true);
        form->TDB[1]->setText("D100");

        tap(field);
        // Entering and leaving without typing must not drop anything.
        leaveField();  // left unchanged
        EXPECT_EQ(state().Monitoring, 1) << field->objectName().toStdString();
        EXPECT_EQ(state().Plc1Mitsubishi, 1);

        tap(field);
        // One extra character is enough to count as a change when the field is left.
        QTest::keyClicks(field, "1");
        leaveField();
        const auto name = field->objectName().toStdString();
        EXPECT_EQ(state().Monitoring, 0) << name;
        EXPECT_EQ(state().Plc1Mitsubishi, 0) << name;
        EXPECT_EQ(state().Plc2Omron, 0) << name;
        EXPECT_EQ(state().PlcSwapped, 0) << name;
        // Every maker key of both PLCs, and BOK, goes back to grey after the drop.
        for (const char* b : {"BM", "BO", "BK", "BM2", "BO2", "BK2", "BOK"})
            EXPECT_EQ(key(b)->fill(), C::ColorGrey) << name << " " << b;
        EXPECT_FALSE(form->BPU->isEnabled());
        EXPECT_FALSE(form->Switch1->isEnabled());
        EXPECT_FALSE(form->RowSwitch[9]->isEnabled());
        EXPECT_FALSE(form->SINB->isChecked());
        EXPECT_FALSE(form->Panel18->isVisible());
        // Panel18 is shown again so that the next pass can see it hidden once more.
        form->Panel18->show();
    }
}

TEST_F(ConnectionFieldsTest, ChangingAnAddressWithoutASelectedMakerDropsNothing) {
    form->TIP->setText("127.0.0.1");
    // Monitoring is on but no maker is selected. An address change must leave it alone.
    state().Monitoring = 1;  // e.g. paused controls of another kind
    tap(form->TIP);
    QTest::keyClicks(form->TIP, "1");
    leaveField();
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(ConnectionFieldsTest, Plc2FieldsDropOnlyPlc2AndOnlyWhenTheirOwnTextChanged) {
    form->TIP2->setText("10.0.0.2");
    form->TP2->setText("5000");
    selectMakers(true);
    form->TDB[1]->setText("D100");

    // TP2 is entered and left unchanged, so PLC2 stays selected.
    tap(form->TP2);
    leaveField();
    EXPECT_EQ(state().Plc2Omron, 1) << "TP2 left unchanged";

    // A changed TIP2 drops PLC2 and stops monitoring. PLC1's selection and key colour, the grid
    // text and BPU all stay, while Switch1 is disabled.
    tap(form->TIP2);
    QTest::keyClicks(form->TIP2, "5");
    leaveField();
    EXPECT_EQ(state().Plc2Omron, 0);
    EXPECT_EQ(state().Monitoring, 0);
    EXPECT_EQ(key("BO2")->fill(), C::ColorGrey);
    EXPECT_EQ(state().Plc1Mitsubishi, 1) << "PLC1 stays selected";
    EXPECT_EQ(form->BM->fill(), C::ColorCyan);
    EXPECT_EQ(form->TDB[1]->text(), "D100") << "the grid is left alone";
    EXPECT_TRUE(form->BPU->isEnabled());
    EXPECT_FALSE(form->Switch1->isEnabled());
}

TEST_F(ConnectionFieldsTest, KeypadComesUpForConnectionFieldsOnlyWithTheKeypadSwitch) {
    tap(form->TIP);
    // With the keypad switch off, tapping TIP shows no keypad, sets no editing flag and records no
    // focused field.
    EXPECT_FALSE(form->KEYP->isVisible());
    EXPECT_EQ(state().EditingTIP, 0);
    EXPECT_TRUE(state().FocusedField.isEmpty());

    // With SKBON and SINB on, each connection field brings up the keypad and hides Panel18.
    // Leaving the field restores both.
    form->SKBON->setIsChecked(true);
    form->SINB->setIsChecked(true);
    for (StyledEdit* field : {form->TIP, form->TP, form->NODE, form->TIP2, form->TP2}) {
        const auto name = field->objectName();
        tap(field);
        EXPECT_TRUE(form->KEYP->isVisible()) << name.toStdString();
        EXPECT_EQ(state().FocusedField, name);
        EXPECT_FALSE(form->Panel18->isVisible()) << "the enlarged display gives way to the keypad";
        const bool plc2 = field == form->TIP2 || field == form->TP2;
        // The keypad lies over the grid: the PLC2 fields stay where they are, uncovered.
        EXPECT_EQ(form->PTIP2->pos(), QPoint(8, 610)) << name.toStdString();
        // The keypad is placed so that it never overlaps the PLC2 panel, whichever field is being
        // edited.
        EXPECT_FALSE(form->KEYP->geometry().intersects(form->PTIP2->geometry())) << name.toStdString();
        if (plc2) {
            // While a PLC2 field is edited, its panel takes the keypad's fill colour.
            EXPECT_EQ(form->PTIP2->fill(), form->KEYP->fill());
        }
        leaveField();
        EXPECT_FALSE(form->KEYP->isVisible()) << name.toStdString();
        EXPECT_TRUE(state().FocusedField.isEmpty());
        EXPECT_EQ(form->PTIP2->pos(), QPoint(8, 610));
        EXPECT_TRUE(form->Panel18->isVisible()) << name.toStdString();
    }
    // Once each field has been left, none of the five editing flags remains set.
    EXPECT_EQ(state().EditingTIP + state().EditingTP + state().EditingNODE + state().EditingTIP2 + state().EditingTP2, 0);
}

TEST_F(ConnectionFieldsTest, EnteringAConnectionFieldCancelsOnlyABitPickedForSwitchingOn) {
    // Row 3 shows D100 with bit 5 on, switched on by the operator: CR would
    // switch it off again.
    form->EnableRowFields();
    // Row 3 is set up with PLC1 selected, D100 in the device field, bit button 6 blue and the
    // history line "P1;D100:5".
    state().Plc1Mitsubishi = 1;
    form->TDB[3]->setText("D100");
    form->BitButton[3][6]->setFill(C::ColorBlue);
    form->loadHistoryLines(QStringList{"P1;D100:5"});
    // A dropped pick can leave "RED ..." behind with nothing picked.
    form->OUTbit->setText("RED D100:5");
    // The first tap has no bit picked. It must write nothing, leave the history and the blue
    // button unchanged, and still give TIP the focus.
    tap(form->TIP);
    EXPECT_TRUE(state().Writes.empty()) << "nothing is written";
    EXPECT_EQ(form->FNames, QStringList{"P1;D100:5"});
    EXPECT_EQ(form->BitButton[3][6]->fill(), C::ColorBlue);
    EXPECT_EQ(focused(), form->TIP);

    // A bit picked for switching on is cancelled, and the field keeps the focus.
    state().SelectedBit = "B3_2";
    // The pink button together with SelectedBit stands for a bit picked for switching on. Tapping
    // TP clears both and leaves the button grey.
    form->BitButton[3][2]->setFill(C::ColorPink);
    tap(form->TP);
    EXPECT_EQ(form->BitButton[3][2]->fill(), C::ColorGrey);
    EXPECT_TRUE(state().SelectedBit.isEmpty());
    EXPECT_TRUE(state().Writes.empty());
    EXPECT_EQ(form->FNames, QStringList{"P1;D100:5"});
    EXPECT_EQ(focused(), form->TP);
    EXPECT_EQ(state().EditingTP, 0) << "the keypad switch is off";
}

TEST_F(ConnectionFieldsTest, AnAddressThatIsNoIpAddressGivesTheConnectMessage) {
    // A host name rather than a dotted address. Both maker keys are tried over TCP and over UDP,
    // four attempts in all.
    form->TIP->setText("no-such-plc.invalid");
    form->TP->setText("5000");
    form->NODE->setText("20");
    for (bool tcp : {true, false}) {
        for (StyledButton* maker : {form->BM, form->BO}) {
            dialogs.messages.clear();
            form->TCP1->setIsChecked(tcp);
            tap(maker);
            const auto name = maker->objectName().toStdString() + (tcp ? " TCP" : " UDP");
            ASSERT_EQ(dialogs.messages.size(), 1) << name;
            // Only the first line of the message is checked, so any detail after the line break
            // may vary.
            EXPECT_EQ(dialogs.messages[0].section(u'\n', 0, 0), "PLC1に接続出来ません") << name;
            // After the failure the maker key is grey and PLC1 has no maker, neither connected nor
            // off-line.
            EXPECT_FALSE(state().plc1HasMaker()) << name << ": neither connected nor off-line";
            EXPECT_EQ(maker->fill(), C::ColorGrey) << name;
        }
    }
}

}  // namespace
