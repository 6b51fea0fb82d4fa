// Nothing on screen that is not so, and no key or tap that does more than it
// says: the real window, driven by keys and taps, against the simulator
// where a PLC is needed (one that answers every request with an end code
// among them).

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScreen>
#include <cmath>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using C = MonitorState;

// WCAG contrast ratio of two colours (1 .. 21).
double contrast(std::uint32_t a, std::uint32_t b) {
    auto luminance = [](std::uint32_t argb) {
        auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const QColor c = QColor::fromRgba(argb);
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRect rectInWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

class HonestPanelTest : public FormFixture {
protected:
    void TearDown() override {
        FormFixture::TearDown();
        sim.stop();
    }

    TForm2& open(const std::function<void(FormOptions&)>& adjust = {}) {
        FormOptions options = plcsimOptions();
        options.staleAfter = Millis(300);
        if (adjust) adjust(options);
        createForm(options);
        return showForm();
    }
    void connectMitsubishi() {
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(sim.ports().mcTcp));
        form->TCP1->setIsChecked(true);
        tap(form->BM);
        ASSERT_EQ(form->State().Plc1Mitsubishi, 1) << dialogs.messages.join('|').toStdString();
    }
    // Row `row` shows `device`, read from the PLC as `value`.
    void showDevice(int row, const QString& device, std::uint16_t value) {
        ASSERT_TRUE(sim.setWord(device.toStdString(), value));
        typeOver(form->TDB[row], device);
        QTest::keyClick(form->TDB[row], Qt::Key_Return);
        ASSERT_EQ(form->TDB[row]->text(), device);
        tap(form->BOK);  // ENT resumes polling
        ASSERT_WAIT_EQ(form->TD[row]->text(), QString::number(value), 3000);
        ASSERT_WAIT_TRUE(form->TD[row]->drawsText(), 2000);
    }
    void typeOver(StyledEdit* field, const QString& keys) {
        tap(field);
        field->selectAll();
        QTest::keyClicks(field, keys);
    }
    void tap(QWidget* w) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // A bit picked and switched on by ENT (which spends the pick), and read
    // back: the bit shows the operator's blue.
    void switchBitOn(int row, int bit, std::uint16_t expectedWord, const char* device) {
        tap(form->BitButton[row][bit]);
        tap(form->BOK);
        ASSERT_WAIT_EQ(plcWord(device), expectedWord, 3000);
        ASSERT_WAIT_EQ(form->State().RowValuePending[row].load(), std::uint8_t(0), 3000);
        ASSERT_EQ(form->BitButton[row][bit]->fill(), C::ColorBlue);
        ASSERT_TRUE(form->State().SelectedBit.isEmpty());
    }
    std::uint16_t plcWord(const char* device) const { return sim.word(device).value_or(0xDEAD); }
    std::size_t writesReceived() const {
        std::size_t n = 0;
        for (const auto& r : sim.requests()) n += r.kind == morvek::plcsim::RequestKind::McWrite;
        return n;
    }
    QStringList memoLines() const {
        QCoreApplication::processEvents();  // the memo is drawn after the handler
        const QString text = form->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    int blueBits() const {
        int n = 0;
        for (int r = 1; r <= RowCount; ++r)
            for (int k = 1; k <= RowCount; ++k) n += form->BitButton[r][k]->fill() == C::ColorBlue;
        return n;
    }
    QStringList messagesWith(const QString& part) const {
        QStringList found;
        for (const QString& m : dialogs.messages)
            if (m.contains(part)) found << m;
        return found;
    }

    morvek::plcsim::Simulator sim;
};

// ---------------------------------------------------------------------------
// A PLC that answers with an end code
// ---------------------------------------------------------------------------

// Rows never read show no value; every row is faulty (device fields and ENT
// pink); the end code is explained once in the doctor's words while it
// lasts; ENT makes no output a refused PLC never took.
TEST_F(HonestPanelTest, APlcAnsweringEveryReadWithAnEndCodeShowsNoValueAndSaysWhyOnce) {
    sim.start();
    sim.setEndCode(0xC059);  // the probe expects C059: the panel connects
    TForm2& f = open();
    connectMitsubishi();

    for (int row : {1, 8, 16}) {
        SCOPED_TRACE(row);
        WAIT_EQ(f.TDB[row]->fill(), C::ColorPink, 3000);
        WAIT_TRUE(!f.TD[row]->drawsText(), 1000);  // a row never read shows no digits
        WAIT_EQ(f.TD[row]->shownFill(), C::ColorStale, 2000);
    }
    WAIT_EQ(f.BOK->fill(), C::ColorPink, 2000);
    ASSERT_WAIT_EQ(messagesWith(QStringLiteral("C059")).size(), 1, 3000);
    const QString said = messagesWith(QStringLiteral("C059")).front();
    EXPECT_TRUE(said.contains(QStringLiteral("の読み出しを受け付けません"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("原因: ")) && said.contains(QStringLiteral("確認: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("PLC1"))) << said.toStdString();
    QTest::qWait(400);  // many more refused reads
    EXPECT_EQ(messagesWith(QStringLiteral("C059")).size(), 1) << "said once while the fault lasts";

    // A bit picked on a row never read: ENT writes nothing and records nothing.
    tap(f.BitButton[3][1]);
    tap(f.BOK);
    QTest::qWait(300);
    EXPECT_EQ(writesReceived(), 0u);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_TRUE(memoLines().isEmpty());
}

// A PLC that answered and then refuses: the rows turn faulty with their last
// values drawn stale, the end code is explained once, a refused write leaves
// no history line that claims it landed, and the marks go when the PLC
// answers again; a new fault is explained anew.
TEST_F(HonestPanelTest, APlcThatStartsRefusingMarksItsRowsAndAFailedWriteLeavesNoUndoLine) {
    sim.start();
    TForm2& f = open();
    connectMitsubishi();
    showDevice(3, "D100", 5);
    WAIT_EQ(f.BOK->fill(), C::ColorCyan, 2000);

    sim.setEndCode(0xC051);
    WAIT_EQ(f.TDB[3]->fill(), C::ColorPink, 3000);
    WAIT_EQ(f.BOK->fill(), C::ColorPink, 2000);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorStale, 2000);
    EXPECT_EQ(f.TD[3]->text(), "5");
    EXPECT_TRUE(f.TD[3]->drawsText()) << "a row read before keeps its last value, drawn stale";
    const QString readRefused = QStringLiteral("の読み出しを受け付けません");
    ASSERT_WAIT_EQ(messagesWith(readRefused).size(), 1, 3000);
    EXPECT_TRUE(messagesWith(readRefused).front().contains(QStringLiteral("C051")));

    // A word entered while the PLC refuses: the word it would replace cannot
    // be read, so nothing is sent; not kept as an output CR could undo, nor
    // shown as the PLC's word, and said.
    typeOver(f.TD[3], "9");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    const QString notSent = QStringLiteral("PLC1 の D100 を読めなかったため、出力しませんでした。出力履歴には残しません。");
    ASSERT_WAIT_EQ(messagesWith(notSent).size(), 1, 3000);
    WAIT_TRUE(f.FNames.isEmpty(), 2000);
    EXPECT_EQ(writesReceived(), 0u);
    EXPECT_TRUE(memoLines().isEmpty()) << memoLines().join('|').toStdString();
    WAIT_EQ(f.TD[3]->text(), QString("5"), 2000);
    EXPECT_NE(f.TD[3]->fill(), C::ColorBlue);
    EXPECT_EQ(plcWord("D100"), 5);
    // CR has nothing of it to undo.
    const std::size_t writes = writesReceived();
    tap(f.BCR);
    QTest::qWait(300);
    EXPECT_EQ(writesReceived(), writes);
    EXPECT_EQ(messagesWith(readRefused).size(), 1) << "said once while the fault lasts";

    // The PLC answers again: marks go; refusing again is said again.
    sim.setEndCode(std::nullopt);
    WAIT_EQ(f.TDB[3]->fill(), C::ColorWhite, 3000);
    WAIT_EQ(f.BOK->fill(), C::ColorCyan, 2000);
    WAIT_EQ(f.TD[3]->shownFill(), C::ColorWhite, 2000);
    sim.setEndCode(0xC051);
    WAIT_EQ(messagesWith(readRefused).size(), 2, 3000);
}

// ---------------------------------------------------------------------------
// Esc
// ---------------------------------------------------------------------------

// Esc while a field is edited puts its text back and ends the edit, without
// undoing the last output; outside a field Esc is still CR.
TEST_F(HonestPanelTest, EscAbandonsTheTypingInAFieldAndOnlyOutsideOneIsCr) {
    sim.start();
    TForm2& f = open();
    connectMitsubishi();
    showDevice(3, "D5", 5);
    typeOver(f.TD[3], "0");
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    ASSERT_WAIT_EQ(plcWord("D5"), std::uint16_t(0), 3000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("0"), 3000);
    ASSERT_EQ(f.FNames.size(), 1);

    struct Case {
        StyledEdit* field;
        const char* typed;
    };
    for (const Case& c : {Case{f.TD[3], "7"}, Case{f.TDB0, "1"}, Case{f.TDB[3], "0"}, Case{f.TIP, "9"}}) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        tap(c.field);
        ASSERT_TRUE(c.field->hasFocus());
        const QString before = c.field->text();
        QTest::keyClick(c.field, Qt::Key_End);
        QTest::keyClicks(c.field, c.typed);
        ASSERT_NE(c.field->text(), before);
        QTest::keyClick(c.field, Qt::Key_Escape);
        QTest::qWait(200);
        EXPECT_FALSE(c.field->hasFocus()) << "the edit ended";
        EXPECT_EQ(c.field->text(), c.field == f.TD[3] ? QString("0") : before);
        EXPECT_EQ(plcWord("D5"), 0) << "no undo ran";
        EXPECT_EQ(f.FNames.size(), 1);
    }
    EXPECT_EQ(f.TDB[3]->text(), "D5");
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1) << "the address was not changed";

    // Outside a field Esc is CR: the output is undone.
    ASSERT_FALSE(qobject_cast<StyledEdit*>(QApplication::focusWidget()));
    press(Qt::Key_Escape);
    ASSERT_WAIT_EQ(plcWord("D5"), std::uint16_t(5), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
}

// ---------------------------------------------------------------------------
// Clearing the history
// ---------------------------------------------------------------------------

// Both clear buttons ask first (No keeps everything); a cleared history
// leaves no bit and no value field marked as in it.
TEST_F(HonestPanelTest, ClearingTheHistoryAsksFirstAndLeavesNothingMarkedAsInIt) {
    sim.start();
    TForm2& f = open();
    connectMitsubishi();
    showDevice(3, "D100", 0);
    showDevice(4, "D101", 0);
    switchBitOn(3, 2, 2, "D100");
    // A word entry on row 4; bit 1 of D100 keeps the operator's blue.
    typeOver(f.TD[4], "7");
    QTest::keyClick(f.TD[4], Qt::Key_Return);
    ASSERT_WAIT_EQ(plcWord("D101"), std::uint16_t(7), 3000);
    ASSERT_WAIT_EQ(f.TD[4]->fill(), C::ColorBlue, 3000);
    ASSERT_WAIT_EQ(f.BitButton[3][2]->fill(), C::ColorBlue, 2000);
    ASSERT_EQ(f.FNames.size(), 2);
    const QString question = QStringLiteral("出力履歴をすべて削除しますか？");

    // No (the default): nothing goes.
    tap(f.Button1);
    ASSERT_EQ(dialogs.questions, QStringList({question}));
    EXPECT_EQ(f.FNames.size(), 2);
    EXPECT_EQ(memoLines().size(), 2);

    // The settings panel's button asks as well.
    press(Qt::Key_F10);
    ASSERT_TRUE(f.DSETP->isVisible());
    tap(f.find<StyledButton>("OutDel"));
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(f.FNames.size(), 2);
    press(Qt::Key_F10);
    ASSERT_FALSE(f.DSETP->isVisible());
    ASSERT_WAIT_EQ(f.State().Plc1Mitsubishi.load(), 1, 3000);

    // Yes: the history goes, and with it every "in history" blue.
    dialogs.answers.push_back(true);
    tap(f.Button1);
    EXPECT_TRUE(f.FNames.isEmpty());
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_EQ(blueBits(), 0);
    EXPECT_NE(f.TD[4]->fill(), C::ColorBlue);
    // The bit stays on, now simply on; later reads keep it so.
    QTest::qWait(300);
    EXPECT_EQ(f.BitButton[3][2]->fill(), C::ColorCyan);
    EXPECT_EQ(blueBits(), 0);
    EXPECT_NE(f.TD[4]->fill(), C::ColorBlue);
}

// ---------------------------------------------------------------------------
// Bit captions
// ---------------------------------------------------------------------------

// Every bit caption reads against its fill, after a bit goes off and after a
// page key.
TEST_F(HonestPanelTest, EveryBitCaptionStaysReadableAgainstItsFill) {
    sim.start();
    TForm2& f = open();
    connectMitsubishi();
    showDevice(1, "D100", 0xFFFF);
    auto unreadable = [&] {
        QStringList found;
        for (int r = 1; r <= RowCount; ++r)
            for (int k = 1; k <= RowCount; ++k) {
                const StyledButton* b = f.BitButton[r][k];
                if (contrast(b->textColor(), b->fill()) < 4.5) found << b->objectName();
            }
        return found;
    };
    EXPECT_EQ(unreadable(), QStringList());
    // Every bit of row 1 goes off.
    ASSERT_TRUE(sim.setWord("D100", 0));
    ASSERT_WAIT_EQ(f.TD[1]->text(), QString("0"), 3000);
    EXPECT_EQ(unreadable(), QStringList()) << "after bits went off";
    // A page key in history mode.
    press(Qt::Key_F11);
    ASSERT_TRUE(f.SW21->isChecked());
    press(Qt::Key_PageDown);
    EXPECT_EQ(unreadable(), QStringList()) << "after a page key";
    // The 0-15 numbering.
    press(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_EQ(unreadable(), QStringList()) << "after the numbering changed";
    // The maker buttons' captions too, once greyed.
    for (StyledButton* b : {f.BO, f.BK}) EXPECT_GE(contrast(b->textColor(), b->fill()), 4.5) << b->objectName().toStdString();
}

// ---------------------------------------------------------------------------
// Fields, panel and page mark without a PLC
// ---------------------------------------------------------------------------

// A five-digit port shows whole in PORT1 and PORT2.
TEST_F(HonestPanelTest, FiveDigitPortsAreShownWhole) {
    TForm2& f = open();
    for (StyledEdit* port : {f.TP, f.TP2}) {
        for (const char* text : {"32963", "65535"}) {
            SCOPED_TRACE(port->objectName().toStdString() + " " + text);
            tap(port);
            port->selectAll();
            QTest::keyClicks(port, text);
            ASSERT_EQ(port->text(), text);
            // With the caret at the end the first digit is still in view: the
            // text is not scrolled, so the caret moves by the text's full
            // width between its two ends.
            QTest::keyClick(port, Qt::Key_End);
            const int end = port->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            QTest::keyClick(port, Qt::Key_Home);
            const int start = port->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            EXPECT_GE(end - start, QFontMetrics(port->font()).horizontalAdvance(port->text()) - 1);
            EXPECT_LE(end, port->width());
        }
    }
}

// キャンセル leaves the settings panel; inside an open begun from the panel
// it goes back to the panel.
TEST_F(HonestPanelTest, CancelLeavesTheSettingsPanel) {
    TForm2& f = open();
    auto* cancel = f.find<StyledButton>("BCAN");
    press(Qt::Key_F10);
    ASSERT_TRUE(f.DSETP->isVisible());
    press(Qt::Key_F8);  // an open, on top of the panel
    ASSERT_EQ(f.State().OpenMode, 1);
    tap(cancel);
    EXPECT_EQ(f.State().OpenMode, 0);
    EXPECT_TRUE(f.DSETP->isVisible()) << "back to the panel";
    tap(cancel);
    EXPECT_FALSE(f.DSETP->isVisible());
    EXPECT_EQ(f.State().SetupMode, 0);
    EXPECT_EQ(f.DSET->text(), "設定");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// History mode always shows the page in view.
TEST_F(HonestPanelTest, HistoryModeShowsThePageNumber) {
    sim.start();
    TForm2& f = open();
    connectMitsubishi();
    // The page mark, when one is in view: visible and not under the settings panel.
    auto shownPage = [&]() -> QString {
        for (auto* label : f.findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->text().contains(QStringLiteral("/10"))) continue;
            if (f.DSETP->isVisible() && rectInWindow(label).intersects(rectInWindow(f.DSETP))) continue;
            return label->text();
        }
        return {};
    };
    EXPECT_EQ(shownPage(), "") << "not in history mode";
    press(Qt::Key_F11);
    ASSERT_TRUE(f.SW21->isChecked());
    EXPECT_EQ(shownPage(), "P1/10");
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    EXPECT_EQ(shownPage(), "P3/10");
    press(Qt::Key_PageUp);
    EXPECT_EQ(shownPage(), "P2/10");
    // The settings panel does not hide it.
    press(Qt::Key_F10);
    ASSERT_TRUE(f.DSETP->isVisible());
    EXPECT_EQ(shownPage(), "P2/10");
    press(Qt::Key_F10);
    press(Qt::Key_F11);
    EXPECT_EQ(shownPage(), "");
}


// ---------------------------------------------------------------------------
// The keypad
// ---------------------------------------------------------------------------

// The first key after a field is entered replaces its text; CLR empties a
// field and "$" starts a hexadecimal word; the keypad never covers ENT,
// STOP, CR or the field being typed.
TEST_F(HonestPanelTest, TheKeypadReplacesTheTextItFindsAndLeavesEntStopAndCrInView) {
    sim.start();
    ASSERT_TRUE(sim.setWord("D0", 0));
    TForm2& f = open([](FormOptions& o) { o.keypadOn = true; });
    connectMitsubishi();
    auto key = [&](const char* name) { tap(f.FindComponent(QString::fromLatin1(name))); };
    auto keypadCovers = [&](QWidget* w) { return rectInWindow(f.KEYP).intersects(rectInWindow(w)); };

    for (int row : {1, 3, 12, 16}) {
        SCOPED_TRACE(row);
        tap(f.TDB[row]);
        ASSERT_TRUE(f.KEYP->isVisible());
        for (QWidget* w : {static_cast<QWidget*>(f.BOK), static_cast<QWidget*>(f.BST), static_cast<QWidget*>(f.BCR),
                           static_cast<QWidget*>(f.TDB[row]), static_cast<QWidget*>(f.TD[row])})
            EXPECT_FALSE(keypadCovers(w)) << w->objectName().toStdString();
    }

    // Row 3 shows X20: "D", "0" makes it D0, not XD00.
    tap(f.TDB[3]);
    ASSERT_EQ(f.TDB[3]->text(), "X20");
    key("BtnD");
    key("Btn0");
    EXPECT_EQ(f.TDB[3]->text(), "D0");
    key("BENT");
    QCoreApplication::processEvents();
    ASSERT_WAIT_EQ(f.TDB[3]->text(), QString("D0"), 1000);

    // A digit first keeps the device letter: X20 -> X50.
    tap(f.TDB[4]);
    ASSERT_EQ(f.TDB[4]->text(), "X30");
    key("Btn5");
    EXPECT_EQ(f.TDB[4]->text(), "X50");
    // Later keys add to what the first one began.
    key("Btn1");
    EXPECT_EQ(f.TDB[4]->text(), "X510");
    key("BtnCLR");
    EXPECT_EQ(f.TDB[4]->text(), "");

    // The port: a new port replaces the old one digit by digit.
    tap(f.TP);
    const QString port = f.TP->text();
    key("Btn5");
    EXPECT_EQ(f.TP->text(), "5");
    f.TP->setText(port);

    // A hexadecimal word typed by taps alone, and written by ENT.
    tap(f.TDB[3]);
    tap(f.BOK);
    ASSERT_WAIT_TRUE(f.TD[3]->drawsText(), 3000);
    tap(f.TD[3]);
    for (const char* name : {"BtnDOL", "BtnF", "BtnF"}) key(name);
    EXPECT_EQ(f.TD[3]->text(), "$FF");
    key("BENT");
    ASSERT_WAIT_EQ(plcWord("D0"), std::uint16_t(255), 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// ---------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------

// On a 1024 x 768 screen with a title bar the window fits the work area,
// scaled down, with every control inside it and the keypad's bottom row
// tappable; full screen fills the screen without a frame.
TEST_F(HonestPanelTest, TheWindowFitsA1024x768ScreenWithAFrameAndFillsItInFullScreen) {
    TForm2& f = open([](FormOptions& o) { o.keypadOn = true; });
    f.State().Plc1Mitsubishi = 1;  // the keypad serves row fields once a maker is chosen
    const QRect screen(0, 0, 1024, 768);
    const QMargins frame(4, 30, 4, 4);
    f.fitInto(screen, frame, false);
    QCoreApplication::processEvents();
    EXPECT_LE(f.width() + 8, 1024);
    EXPECT_LE(f.height() + 34, 768);
    const QRect outer(f.pos(), QSize(f.width() + 8, f.height() + 34));
    EXPECT_TRUE(screen.contains(outer)) << "the frame lies in the work area";
    const QRect inside(QPoint(0, 0), f.size());
    for (const QString& name : f.controlNames()) {
        QWidget* w = f.FindComponent(name);
        if (!w->isVisibleTo(&f) || w->parentWidget() != &f) continue;
        EXPECT_TRUE(inside.contains(rectInWindow(w))) << name.toStdString() << " is cut off";
    }
    // The keypad comes up inside the window, its bottom row works by taps.
    f.TDB[5]->setText("X40");
    tap(f.TDB[5]);
    ASSERT_TRUE(f.KEYP->isVisible());
    EXPECT_TRUE(inside.contains(rectInWindow(f.KEYP)));
    for (QWidget* w : {static_cast<QWidget*>(f.BOK), static_cast<QWidget*>(f.BST), static_cast<QWidget*>(f.BCR)})
        EXPECT_FALSE(rectInWindow(f.KEYP).intersects(rectInWindow(w))) << w->objectName().toStdString();
    for (const char* name : {"BtnW", "BtnA"}) tap(f.FindComponent(QString::fromLatin1(name)));
    EXPECT_EQ(f.TDB[5]->text(), "WA");
    EXPECT_EQ(f.childAt(rectInWindow(f.BCR).center()), f.BCR);

    // Full screen: the whole screen, no frame, the layout scaled to it and centred.
    f.fitInto(screen, {}, true);
    f.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.size(), screen.size());
    EXPECT_TRUE(screen.contains(rectInWindow(f.BCR)));
    EXPECT_TRUE(screen.contains(rectInWindow(f.KEYP)));
    EXPECT_EQ(f.childAt(rectInWindow(f.BCR).center()), f.BCR);
}

}  // namespace
