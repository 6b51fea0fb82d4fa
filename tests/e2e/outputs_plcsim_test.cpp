// Outputs end to end: the real window and its poll thread against the
// simulator on loopback. A bit is picked and switched with ENT, the PLC's word
// is checked in the simulator's memory, the button follows the read-back, and
// CR undoes outputs.

#include <ostream>
#include <QPlainTextEdit>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;
using C = MonitorState;

enum class Maker { Mitsubishi, Keyence, Omron };

struct Link {
    Maker maker;
    bool tcp;
    const char* name;
    const char* rowDevice;  // the device row 3 shows
    const char* simWord;    // the simulator's name of that word
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const Link& c, std::ostream* os) { *os << c.name; }

const Link kLinks[] = {
    {Maker::Mitsubishi, true, "Mitsubishi_D_over_TCP", "D100", "D100"},
    {Maker::Keyence, false, "Keyence_D_over_UDP", "D100", "D100"},
    {Maker::Omron, true, "Omron_over_FINS_TCP", "100", "CIO100"},
};

class OutputsPlcsimTest : public FormFixture, public ::testing::WithParamInterface<Link> {
protected:
    TForm2& createFastForm() {
        FormOptions options = plcsimOptions();
        form = std::make_unique<TForm2>(options);
        return showForm();
    }

    void connect(const Link& link) {
        sim.start();
        const auto p = sim.ports();
        const bool omron = link.maker == Maker::Omron;
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(omron ? (link.tcp ? p.finsTcp : p.finsUdp) : (link.tcp ? p.mcTcp : p.mcUdp)));
        form->NODE->setText("20");
        form->TCP1->setIsChecked(link.tcp);
        StyledButton* button = link.maker == Maker::Mitsubishi ? form->BM : link.maker == Maker::Keyence ? form->BK : form->BO;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(form->State().Monitoring, 1);
        form->TDB[3]->setText(link.rowDevice);
    }

    std::uint16_t plcWord(const Link& link) { return sim.word(link.simWord).value_or(0xDEAD); }
    StyledButton* bit(int row, int b) { return form->BitButton[row][b]; }

    morvek::plcsim::Simulator sim;
};

TEST_P(OutputsPlcsimTest, EntSwitchesExactlyThePickedBitAndCrUndoesOutputs) {
    const Link link = GetParam();
    createFastForm();
    connect(link);
    TForm2& f = *form;
    MonitorState& s = f.State();

    ASSERT_TRUE(sim.setWord(link.simWord, 0x0100));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("256"), 3000);

    // Pick bit 0, which is off. While the operator decides, another client
    // sets bit 4 in the PLC: ENT switches bit 0 on and keeps bit 4.
    QTest::mouseClick(bit(3, 1), Qt::LeftButton);
    EXPECT_EQ(bit(3, 1)->fill(), C::ColorPink);
    ASSERT_TRUE(sim.setWord(link.simWord, 0x0110));
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_WAIT_EQ(plcWord(link), std::uint16_t(0x0111), 3000);
    // ENT spent the pick: the bit shows the operator's ON.
    WAIT_EQ(bit(3, 1)->fill(), C::ColorBlue, 3000);
    WAIT_EQ(f.TD[3]->text(), QString("273"), 3000);
    const QString bitLine = QStringLiteral("P1;%1:0").arg(link.rowDevice);
    EXPECT_EQ(f.FNames, QStringList({bitLine}));
    EXPECT_EQ(f.Memo1->toPlainText(), bitLine);
    EXPECT_TRUE(s.SelectedBit.isEmpty());
    EXPECT_TRUE(f.OUTbit->text().isEmpty());

    // ENT again writes nothing more.
    const auto writes = [&] {
        std::size_t n = 0;
        for (const auto& r : sim.requests())
            n += r.kind == morvek::plcsim::RequestKind::McWrite || r.kind == morvek::plcsim::RequestKind::FinsWrite;
        return n;
    };
    const std::size_t written = writes();
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_EQ(writes(), written);
    EXPECT_EQ(plcWord(link), 0x0111);

    // Picked again and ENT switches it off.
    QTest::mouseClick(bit(3, 1), Qt::LeftButton);
    EXPECT_EQ(bit(3, 1)->fill(), C::ColorYellow);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(plcWord(link), std::uint16_t(0x0110), 3000);
    WAIT_EQ(bit(3, 1)->fill(), C::ColorGrey, 3000);
    // Switching off has its own line, newest first: CR switches the bit on
    // again, and CR once more takes back the switching on.
    EXPECT_EQ(f.FNames, QStringList({QStringLiteral("P1;%1:!0").arg(link.rowDevice), bitLine}));
    WAIT_EQ(s.RowValuePending[3].load(), std::uint8_t(0), 3000);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(plcWord(link), std::uint16_t(0x0111), 3000);
    EXPECT_EQ(f.FNames, QStringList({bitLine}));
    WAIT_EQ(s.RowValuePending[3].load(), std::uint8_t(0), 3000);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(plcWord(link), std::uint16_t(0x0110), 3000);
    EXPECT_TRUE(f.FNames.isEmpty());
    WAIT_EQ(bit(3, 1)->fill(), C::ColorGrey, 3000);
    WAIT_EQ(s.RowValuePending[3].load(), std::uint8_t(0), 3000);

    // An older output of a device in no row, then on again, and CR once the
    // output has landed: the newest, the bit line, is undone.
    f.loadHistoryLines(QStringList{QStringLiteral("P1;D999:3")} + f.FNames);
    f.RefreshHistoryMemo();
    QTest::mouseClick(bit(3, 1), Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(bit(3, 1)->fill(), C::ColorBlue, 3000);
    WAIT_EQ(plcWord(link), std::uint16_t(0x0111), 3000);
    WAIT_EQ(s.RowValuePending[3].load(), std::uint8_t(0), 3000);
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(plcWord(link), std::uint16_t(0x0110), 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D999:3"}));
    WAIT_EQ(bit(3, 1)->fill(), C::ColorGrey, 3000);
    EXPECT_TRUE(s.SelectedBit.isEmpty());
    WAIT_EQ(s.RowValuePending[3].load(), std::uint8_t(0), 3000);

    // A word line: CR writes the old word back as the word.
    f.loadHistoryLines(QStringList{QStringLiteral("P1;%1-5").arg(link.rowDevice)} + f.FNames);
    f.RefreshHistoryMemo();
    f.RowWordInHistory[3] = true;
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(plcWord(link), std::uint16_t(5), 3000);
    WAIT_EQ(f.TD[3]->text(), QString("5"), 3000);
    EXPECT_EQ(f.FNames, QStringList({"P1;D999:3"}));
    EXPECT_FALSE(f.RowWordInHistory[3]);
    WAIT_EQ(bit(3, 1)->fill(), C::ColorCyan, 3000);
    EXPECT_EQ(bit(3, 3)->fill(), C::ColorCyan);

    // The newest now names D999, which no row shows: CR takes it back all the same.
    ASSERT_TRUE(sim.setWord("D999", 0x000C));
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("D999").value_or(0xDEAD), std::uint16_t(0x0004), 3000);
    WAIT_EQ(f.FNames.size(), 0, 3000);
    EXPECT_EQ(plcWord(link), 5);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ThreeLinks, OutputsPlcsimTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
