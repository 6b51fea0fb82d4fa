// Entry by taps alone: the real window started with the keypad on, against
// the simulator on loopback. The test sends no key event: every character
// comes from a tap on a keypad key, every move from a tap on a control.

#include <QApplication>
#include <QTest>

#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

class KeypadPlcsimTest : public FormFixture {
protected:
    TForm2& openKeypadForm() {
        FormOptions options = plcsimOptions();
        options.keypadOn = true;
        createForm(options);
        return showForm();
    }

    void tap(QWidget* w) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Taps the keypad keys that type `text` ("." and digits, device letters).
    void tapText(const QString& text) {
        for (QChar c : text) {
            const QString name = c == u'.' ? QStringLiteral("BtnPD") : QStringLiteral("Btn") + c;
            SCOPED_TRACE(name.toStdString());
            tap(form->control<StyledButton>(name));
        }
    }
    void tapKey(const char* name) { tap(form->control<StyledButton>(QString::fromLatin1(name))); }
    std::uint16_t plcWord(const char* device) const { return sim.word(device).value_or(0xDEAD); }

    morvek::plcsim::Simulator sim;
};

TEST_F(KeypadPlcsimTest, AddressPortDeviceAndValueTypedByTapsAreWrittenAndUndone) {
    sim.start();
    ASSERT_TRUE(sim.setWord("D100", 7));
    TForm2& f = openKeypadForm();
    MonitorState& s = f.State();
    const QString port = QString::number(sim.ports().mcTcp);

    // Address and port on the keypad; ENT moves on from field to field.
    tap(f.TIP);
    ASSERT_TRUE(f.KEYP->isVisible());
    tapText("127.0.0.1");
    tapKey("BENT");
    ASSERT_EQ(QApplication::focusWidget(), f.TP);
    tapText(port);
    tap(f.TCP1);
    tapKey("BENT");
    ASSERT_EQ(QApplication::focusWidget(), f.BM);
    EXPECT_FALSE(f.KEYP->isVisible());
    EXPECT_EQ(f.TIP->text(), "127.0.0.1");
    EXPECT_EQ(f.TP->text(), port);

    // The maker button connects.
    tap(f.BM);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    ASSERT_EQ(s.Plc1Mitsubishi, 1);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorCyan);

    // Row 3's device: the keypad's backspace takes X20 apart, then D100.
    tap(f.TDB[3]);
    ASSERT_TRUE(f.KEYP->isVisible());
    ASSERT_EQ(s.EditingTDB, 1);
    tapKey("BBS");
    tapKey("BBS");
    tapKey("BBS");
    EXPECT_EQ(f.TDB[3]->text(), "");
    tapText("D100");
    EXPECT_EQ(f.TDB[3]->text(), "D100");
    tapKey("BENT");
    tap(f.BOK);  // ENT resumes polling
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("7"), 5000);

    // Row 3's value: backspace clears the shown 7, then 1234 and the keypad's ENT.
    tap(f.TD[3]);
    ASSERT_TRUE(f.KEYP->isVisible());
    ASSERT_EQ(s.EditingTD, 1);
    tapKey("BBS");
    tapText("1234");
    EXPECT_EQ(f.TD[3]->text(), "1234");
    tapKey("BENT");
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(1234), 5000);
    EXPECT_EQ(f.FNames.value(0), "P1;D100-7");

    // CR undoes the word output once the window has heard that it landed:
    // the PLC holds its old value again.
    ASSERT_WAIT_TRUE(morvek::test::answeredLastWrite(sim.requests()), 3000);
    QCoreApplication::processEvents();
    tap(f.BCR);
    ASSERT_WAIT_EQ(plcWord("D100"), std::uint16_t(7), 5000);
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("7"), 5000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

}  // namespace
