// The event plumbing every handler relies on: typing versus change, enter and
// exit, key routing and consumption, injected keys, queued calls and a handler
// that fails.

#include "app/convert.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

// The fixture supplies createForm, showForm and the recorded dialogs used below.
class FormEventsTest : public FormFixture {};

TEST_F(FormEventsTest, TypingRunsOnlyForTheOperatorsEditsChangeForEveryChange) {
    TForm2& f = showForm();
    QStringList log;
    f.onTyping(f.TIP, [&](QObject*) { log << "typing:" + f.TIP->text(); });
    f.onChange(f.TIP, [&](QObject*) { log << "change:" + f.TIP->text(); });
    f.TIP->setFocus();
    // A key typed by the operator fires both handlers; the setText below fires only change.
    QTest::keyClicks(f.TIP, "1");
    f.TIP->setText("abc");
    EXPECT_EQ(log.filter("typing:"), QStringList({"typing:1"}));
    EXPECT_EQ(log.filter("change:"), QStringList({"change:1", "change:abc"}));
}

TEST_F(FormEventsTest, MovingTheFocusRunsExitThenEnterBeforeTheCallReturns) {
    TForm2& f = showForm();
    QStringList log;
    f.onEnter(f.TIP, [&](QObject* s) { log << "enter " + s->objectName(); });
    f.onExit(f.TIP, [&](QObject* s) { log << "exit " + s->objectName(); });
    f.onEnter(f.TDB0, [&](QObject* s) { log << "enter " + s->objectName(); });
    // NODE takes the focus first and the log is then cleared, so only the moves below count; each
    // has logged exit and enter by the time setFocus returns.
    f.NODE->setFocus();
    log.clear();
    f.TIP->setFocus();
    f.TDB0->setFocus();
    EXPECT_EQ(log.join(','), "enter TIP,exit TIP,enter TDB0");
    // A message box opening does not count as leaving the field.
    log.clear();
    f.dialogs().showMessage("x");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(FormEventsTest, ClickOnAnEditFieldAndOnAButton) {
    TForm2& f = showForm();
    QStringList log;
    f.onClick(f.TD[3], [&](QObject* s) { log << s->objectName(); });
    f.onClick(f.BOK, [&](QObject* s) { log << s->objectName(); });
    // Click handlers fire for an edit field as well as for a button, in the order of the clicks.
    QTest::mouseClick(f.TD[3], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    EXPECT_EQ(log.join(','), "TD3,BOK");
}

// One row per case: what the field's handler and the window's handler do with
// the key, and where the key ends up.
struct RouteCase {
    const char* name;
    // When set, the field's handler zeroes the key, so the window's handler never sees it.
    bool fieldConsumes;
    // When set, the window's handler zeroes the key, so the field's default handling inserts
    // nothing.
    bool formConsumes;
    const char* expectedLog;
    const char* expectedText;  // the field's default handling inserts the character
};

TEST_F(FormEventsTest, KeyGoesToTheFieldThenTheWindowThenTheFieldsDefault) {
    const RouteCase cases[] = {
        {"nobody consumes", false, false, "field:65 form:65", "a"},
        {"field consumes", true, false, "field:65", ""},
        {"window consumes", false, true, "field:65 form:65", ""},
    };
    TForm2& f = showForm();
    // Each pass registers handlers capturing this pass's log and case; since each expected log
    // holds one entry per handler, a new registration takes the place of the last. 65 is the key
    // code of A.
    for (const RouteCase& c : cases) {
        QStringList log;
        f.TIP2->clear();
        f.onKeyDown(f.TIP2, [&](QObject* s, quint16& key, QChar&, Qt::KeyboardModifiers) {
            EXPECT_EQ(s, f.TIP2);
            log << QStringLiteral("field:%1").arg(key);
            if (c.fieldConsumes) key = 0;
        });
        f.setFormKeyDownHandler([&](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers) {
            log << QStringLiteral("form:%1").arg(key);
            if (c.formConsumes) key = 0;
        });
        f.TIP2->setFocus();
        QTest::keyClick(f.TIP2, Qt::Key_A);
        EXPECT_EQ(log.join(' '), c.expectedLog) << c.name;
        EXPECT_EQ(f.TIP2->text(), c.expectedText) << c.name;
    }
}

TEST_F(FormEventsTest, VirtualKeysAndShift) {
    TForm2& f = showForm();
    std::vector<std::pair<quint16, bool>> seen;
    f.setFormKeyDownHandler([&](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers shift) {
        seen.push_back({key, shift.testFlag(Qt::ShiftModifier)});
        key = 0;
    });
    f.onKeyDown(f.TIP, {});  // the window's handler alone sees the keys
    f.TIP->setFocus();
    QTest::keyClick(f.TIP, Qt::Key_Return);
    QTest::keyClick(f.TIP, Qt::Key_PageDown);
    QTest::keyClick(f.TIP, Qt::Key_Left);
    QTest::keyClick(f.TIP, Qt::Key_Down);
    QTest::keyClick(f.TIP, Qt::Key_F7, Qt::ShiftModifier);
    QTest::keyClick(f.TIP, Qt::Key_F12, Qt::ControlModifier);
    QTest::keyClick(f.TIP, Qt::Key_X);
    QTest::keyClick(f.TIP, Qt::Key_Percent);  // punctuation has no key code, only its character
    // Esc in a text field only ends the edit there; from another control it reaches the window.
    QTest::keyClick(f.TIP, Qt::Key_Escape);
    // The Esc pressed in TIP logged nothing, and the focus has moved on to BOK.
    ASSERT_EQ(QApplication::focusWidget(), f.BOK);
    QTest::keyClick(f.BOK, Qt::Key_Escape);
    // Return 13, PageDown 34, Left 37, Down 40, F7 118 with Shift, F12 123 with Shift false since
    // only the Shift flag is taken, X 88, '%' as 0, and 27 only for the Esc pressed on BOK.
    const std::vector<std::pair<quint16, bool>> expected = {
        {13, false}, {34, false}, {37, false}, {40, false}, {118, true}, {123, false}, {88, false}, {0, false}, {27, false}};
    EXPECT_EQ(seen, expected);
}

TEST_F(FormEventsTest, InjectedKeyArrivesAfterTheHandlerThroughTheSameRoute) {
    TForm2& f = showForm();
    QStringList log;
    f.onKeyDown(f.TIP, [&](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers) {
        log << QStringLiteral("TIP key %1").arg(key);
        if (key == vk::Return) key = 0;
    });
    f.setFormKeyDownHandler([&](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers) {
        log << QStringLiteral("form key %1").arg(key);
    });
    // A keypad key: it never takes the focus, so the field keeps it.
    auto* key = f.control<StyledButton>("Btn00");
    f.onClick(key, [&](QObject*) {
        f.injectKey(vk::Return);
        f.injectKey(vk::Back);
        log << "click done";
    });
    f.TIP->setText("12");
    f.TIP->setFocus();
    key->click();
    // injectKey only queues: both keys arrive after the click handler returns, in the order
    // injected, through the field's handler first.
    EXPECT_EQ(log.join(','), "click done") << "nothing arrives inside the handler";
    WAIT_EQ(log.size(), 4, 5000);
    // TIP's handler zeroes Return, so only Backspace (8) goes on to the window's handler and then
    // the field, which deletes the 2 of 12.
    EXPECT_EQ(log.join(','), "click done,TIP key 13,TIP key 8,form key 8");
    EXPECT_EQ(f.TIP->text(), "1") << "the unconsumed Backspace reached the field's own handling";
}

TEST_F(FormEventsTest, QueuedCallRunsAfterTheCurrentEvent) {
    TForm2& f = createForm();
    QStringList log;
    f.onClick(f.BOK, [&](QObject*) {
        // queue defers the call, so the handler's own line is logged first and the queued one only
        // once the event loop runs.
        f.queue([&] { log << "queued"; });
        log << "handler";
    });
    f.BOK->click();
    EXPECT_EQ(log.join(','), "handler");
    WAIT_EQ(log.join(QLatin1Char(',')), QString("handler,queued"), 5000);
}

TEST_F(FormEventsTest, AFailingHandlerIsReportedAndTheWindowGoesOn) {
    TForm2& f = showForm();
    int clicks = 0;
    f.onClick(f.BOK, [&](QObject*) {
        ++clicks;
        f.TIP2->setText("changed before");
        // StrToInt fails on abc: the handler stops here, the text already set stays, the line
        // after never runs, and the error text goes to the dialogs.
        StrToInt(f.TP->text());
        f.TP2->setText("after the failure");
    });
    f.TP->setText("abc");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0), "'abc' is not a valid integer value");
    EXPECT_EQ(f.TIP2->text(), "changed before");
    EXPECT_EQ(f.TP2->text(), "");
    // The window still answers, and a good value now runs the whole handler.
    f.TP->setText("5000");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(f.TP2->text(), "after the failure");
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(FormEventsTest, AFailingKeyHandlerEndsTheKeyThere) {
    TForm2& f = showForm();
    bool formSaw = false;
    // When the field's handler fails, the key stops there: neither the window's handler nor the
    // default insertion of 1 runs, and one message is shown.
    f.onKeyDown(f.TIP2, [&](QObject*, quint16&, QChar&, Qt::KeyboardModifiers) { StrToInt("x"); });
    f.setFormKeyDownHandler([&](QObject*, quint16&, QChar&, Qt::KeyboardModifiers) { formSaw = true; });
    f.TIP2->setFocus();
    QTest::keyClick(f.TIP2, Qt::Key_1);
    EXPECT_FALSE(formSaw);
    EXPECT_EQ(f.TIP2->text(), "");
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(FormEventsTest, SwitchSetByCodeDoesNotRunItsClickHandler) {
    TForm2& f = showForm();
    int clicks = 0;
    f.onClick(f.TCP1, [&](QObject*) { ++clicks; });
    // setIsChecked changes the state without firing the click handler; a mouse click toggles it
    // back off and fires once.
    f.TCP1->setIsChecked(true);
    EXPECT_TRUE(f.TCP1->isChecked());
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(f.TCP1, Qt::LeftButton);
    EXPECT_FALSE(f.TCP1->isChecked());
    EXPECT_EQ(clicks, 1);
}

TEST(RecordingDialogsTest, YesNoAnswersInOrderThenDefaultNo) {
    RecordingDialogs d;
    // One queued answer: the first question gets yes, the second falls back to no, and both
    // questions are recorded in order.
    d.answers = {true};
    EXPECT_TRUE(d.askYesNo("a"));
    EXPECT_FALSE(d.askYesNo("b"));
    EXPECT_EQ(d.questions, QStringList({"a", "b"}));
}

}  // namespace
