// Value entry typed into the real value fields: the typing rules with their
// deferred correction, the emptied "0", Enter recording the word output with
// the value it replaces, and values that no word holds.

#include <QCoreApplication>
#include <string_view>

#include "entry_window_fixture.h"
#include "output/output_state.h"
#include "support/qt_wait.h"

namespace {

using morvek::grid::Maker;

TEST_F(EntryWindowTest, ValueTypingKeepsTheFieldInsideOneWord) {
    struct Case {
        const char* keys;
        const char* expected;
    };
    const Case cases[] = {
        {"123", "123"},      {"$1g2", "$12"}, {"$12345", "$1234"}, {"$ff", "$FF"},
        {"12a", ""},         {"00", "0"},     {"70000", "7000"},      {"65535", "65535"},
    };
    useMaker(Maker::Mitsubishi);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        StyledEdit* field = form->TD[2];
        typeInto(field, c.keys);
        WAIT_EQ(form->FUpdatingEdit, false, 1000);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_LE(field->cursorPosition(), field->text().size());
    }
    // The correction keeps the caret where the operator typed.
    StyledEdit* field = form->TD[2];
    typeInto(field, "$ab");
    WAIT_EQ(form->FUpdatingEdit, false, 1000);
    field->setCursorPosition(2);
    QTest::keyClicks(field, "c");
    WAIT_EQ(form->FUpdatingEdit, false, 1000);
    EXPECT_EQ(field->text(), "$ACB");
    EXPECT_EQ(field->cursorPosition(), 3);

    // Without a maker a value field takes nothing.
    setPlc1Maker(Maker::None);
    typeInto(form->TD[4], "5");
    EXPECT_EQ(form->TD[4]->text(), "");
}

TEST_F(EntryWindowTest, AZeroIsClearedOnEnteringAndAnEmptyFieldRestoredOnLeaving) {
    useMaker(Maker::Mitsubishi);
    form->TD[6]->setFocus();
    EXPECT_EQ(form->TD[6]->text(), "");
    EXPECT_EQ(state().EditingTD, 1);
    EXPECT_EQ(state().FocusedField, "TD6");
    form->BOK->setFocus();
    EXPECT_EQ(form->TD[6]->text(), "0");
    EXPECT_EQ(state().EditingTD, 0);
    EXPECT_TRUE(state().FocusedField.isEmpty());
}

TEST_F(EntryWindowTest, EnterRecordsTheWordWithTheValueBeforeAndEntWritesIt) {
    useMaker(Maker::Mitsubishi);
    form->TDB[3]->setText("D10");
    showValue(3, 5);
    form->loadHistoryLines(QStringList({"P1;X0:3"}));
    QTest::mouseClick(form->TD[3], Qt::LeftButton);
    replaceText(form->TD[3], "$ff");
    WAIT_EQ(form->FUpdatingEdit, false, 1000);
    pressKey(form->TD[3], Qt::Key_Return);

    EXPECT_EQ(form->TD[3]->text(), "255");
    EXPECT_EQ(form->FNames, QStringList({"P1;D10-5", "P1;X0:3"}));
    QCoreApplication::processEvents();  // the memo is drawn after the handler
    EXPECT_EQ(form->Memo1->toPlainText(), "P1;D10-5\nP1;X0:3");
    EXPECT_EQ(form->TD[3]->fill(), C::ColorBlue);
    EXPECT_TRUE(form->RowWordInHistory[3]);
    EXPECT_EQ(entersAtWindow, 0) << "Enter is consumed; ENT ran from the field";
    EXPECT_TRUE(form->BOK->hasFocus());
    // ENT's write request: D10 := 255, the word it replaces as shown.
    const auto waiting = state().Writes.waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].row, 3);
    EXPECT_EQ(waiting[0].deviceText, "D10");
    EXPECT_EQ(waiting[0].device, (morvek::out::DeviceRef{morvek::out::DeviceRef::Family::Mc, 0xA8, 10}));
    EXPECT_EQ(waiting[0].bit, 0);
    EXPECT_EQ(waiting[0].word, 255);
    EXPECT_EQ(waiting[0].shownBefore, std::optional<std::uint16_t>(5));
    EXPECT_EQ(waiting[0].origin, morvek::out::Origin::Word);
    EXPECT_EQ(state().Monitoring, 1);
}

TEST_F(EntryWindowTest, EnterOnZeroWritesItWithAHistoryLineLikeAnyWord) {
    useMaker(Maker::Keyence);
    form->TDB[2]->setText("D0");
    showValue(2, 9);
    QTest::mouseClick(form->TD[2], Qt::LeftButton);
    replaceText(form->TD[2], "0");
    pressKey(form->TD[2], Qt::Key_Return);
    EXPECT_EQ(form->FNames, QStringList({"P1;D0-9"}));
    EXPECT_EQ(form->TD[2]->fill(), C::ColorBlue);
    const auto waiting = state().Writes.waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].word, 0);
    EXPECT_EQ(waiting[0].device, (morvek::out::DeviceRef{morvek::out::DeviceRef::Family::Mc, 0xA8, 0}))
        << "Keyence's word 0";
}

// Texts that reach a value field by other means than typing (keypad,
// presets, code) are checked again on Enter.
TEST_F(EntryWindowTest, EnterRefusesEveryTextThatIsNoWord) {
    const char* refused[] = {"-1", "70000", "$", "$12345", "1e3", "１２", "$G1", " 5"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        useMaker(Maker::Mitsubishi);
        form->TDB[4]->setText("D40");
        showValue(4, 7);
        QTest::mouseClick(form->TD[4], Qt::LeftButton);
        form->TD[4]->setText(QString::fromUtf8(text));
        pressKey(form->TD[4], Qt::Key_Return);
        EXPECT_EQ(dialogs.messages,
                  QStringList({QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text))}));
        EXPECT_TRUE(form->FNames.isEmpty());
        EXPECT_TRUE(state().Writes.empty());
        EXPECT_FALSE(form->RowWordInHistory[4]);
        EXPECT_EQ(form->TD[4]->fill(), C::ColorWhite);
        EXPECT_TRUE(form->TD[4]->hasFocus()) << "the operator can correct the text";
    }
}

// A field confirmed as it was entered, or emptied, is no output: it shows
// the text it had again, and nothing is recorded or written (the word shown
// may be old: polling paused when the field was tapped).
TEST_F(EntryWindowTest, EnterOnAnUntouchedOrEmptiedFieldWritesNothing) {
    for (const char* text : {"7", ""}) {
        SCOPED_TRACE(text);
        useMaker(Maker::Mitsubishi);
        form->TDB[4]->setText("D40");
        showValue(4, 7);
        QTest::mouseClick(form->TD[4], Qt::LeftButton);
        replaceText(form->TD[4], text);
        pressKey(form->TD[4], Qt::Key_Return);
        EXPECT_TRUE(dialogs.messages.isEmpty());
        EXPECT_EQ(form->TD[4]->text(), "7");
        EXPECT_TRUE(form->FNames.isEmpty());
        EXPECT_TRUE(state().Writes.empty());
        EXPECT_FALSE(form->RowWordInHistory[4]);
        EXPECT_EQ(state().Monitoring, 1) << "ENT resumes polling";
    }
}

TEST_F(EntryWindowTest, LeftInAValueFieldPicksBit0) {
    struct Case {
        int value;
        std::uint32_t colour;
        const char* mode;
    };
    for (const Case c : {Case{0, C::ColorPink, "RD"}, Case{1, C::ColorYellow, "YE"}}) {
        SCOPED_TRACE(c.mode);
        useMaker(Maker::Mitsubishi);
        showValue(5, c.value);
        QTest::mouseClick(form->TD[5], Qt::LeftButton);
        pressKey(form->TD[5], Qt::Key_Left);
        EXPECT_EQ(state().SelectedBit, "B5_1");
        EXPECT_EQ(fillOf("B5_1"), c.colour);
        ASSERT_TRUE(morvek::output::PickOf(state()));
        EXPECT_EQ(morvek::output::PickOf(state())->switchOn, std::string_view(c.mode) == "RD");
        EXPECT_EQ(state().SelectedBitColumn, 1);
        EXPECT_TRUE(form->BOK->hasFocus());
        // Clicking the field again drops the pick.
        QTest::mouseClick(form->TD[5], Qt::LeftButton);
        EXPECT_TRUE(state().SelectedBit.isEmpty());
    }
    // Right goes on to the device field.
    pressKey(form->TD[5], Qt::Key_Right);
    EXPECT_TRUE(form->TDB[5]->hasFocus());
    EXPECT_EQ(form->TDB[5]->cursorPosition(), form->TDB[5]->text().size());
}

TEST_F(EntryWindowTest, ValueEntryOnARowWhoseNewDeviceIsUnreadRecordsNoUndoLine) {
    useMaker(Maker::Mitsubishi);
    form->TDB[3]->setText("D100");
    showValue(3, 5);
    replaceText(form->TDB[3], "d200");
    form->BOK->setFocus();
    ASSERT_EQ(state().RowValueUnread[3], 1);
    QTest::mouseClick(form->TD[3], Qt::LeftButton);
    QTest::keyClicks(form->TD[3], "9");
    pressKey(form->TD[3], Qt::Key_Return);
    EXPECT_TRUE(form->FNames.isEmpty()) << "5 is D100's value, not D200's";
    EXPECT_EQ(form->TD[3]->fill(), C::ColorWhite);
    EXPECT_TRUE(state().Writes.empty());
    EXPECT_EQ(state().Monitoring, 1) << "polling resumes and reads D200";
}

}  // namespace
