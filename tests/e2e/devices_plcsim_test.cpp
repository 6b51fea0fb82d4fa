// The devices a machine program keeps its state in, typed into the real
// window and read from and written to the simulator on loopback: Mitsubishi
// M, SM, ZR and TN rows, a bit output on M100 and its undo; Omron DM, W and H
// rows, a word entry on D200 and its undo, and the PLC's own A words, which
// the panel refuses to write.

#include <QPlainTextEdit>

#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::RequestKind;
using morvek::plcsim::RequestRecord;
using Millis = std::chrono::milliseconds;
using C = MonitorState;

class DevicesPlcsimTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    TForm2& createFastForm() {
        FormOptions options = plcsimOptions();
        options.pollTimings.idle = Millis(5);
        form = std::make_unique<TForm2>(options);
        return showForm();
    }

    void connect(StyledButton* maker, std::uint16_t port, bool tcp) {
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(port));
        form->NODE->setText("20");
        form->TCP1->setIsChecked(tcp);
        QTest::mouseClick(maker, Qt::LeftButton);
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_EQ(form->State().Monitoring, 1);
    }

    // Types a device into a row as an operator does: tap, type over, Enter.
    void typeDevice(int row, const QString& keys) {
        StyledEdit* field = form->TDB[row];
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::vector<RequestRecord> writes() const {
        std::vector<RequestRecord> out;
        for (const RequestRecord& r : sim.requests())
            if (r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite) out.push_back(r);
        return out;
    }

    // The row's output and its read-back are done, and the window has heard
    // how the newest write went.
    void waitUntilSettled(int row) {
        MonitorState& s = form->State();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return s.Writes.empty() && s.RowValuePending[row] == 0 &&
                       (writes().empty() || morvek::test::answeredLastWrite(sim.requests()));
            },
            5000));
        QCoreApplication::processEvents();
    }

    morvek::plcsim::Simulator sim;
};

TEST_F(DevicesPlcsimTest, MitsubishiRowsOfEveryKindShowTheirWordsAndABitOfM100IsSetAndUndone) {
    TForm2& f = createFastForm();
    connect(f.BM, sim.ports().mcTcp, true);
    // M100's word is the sixteen relays M100..M115; M103 is its bit 3.
    ASSERT_TRUE(sim.setWord("M100", 0x1230));
    ASSERT_TRUE(sim.setWord("SM400", 0x0001));
    ASSERT_TRUE(sim.setWord("ZR10", 4242));
    ASSERT_TRUE(sim.setWord("TN5", 77));
    ASSERT_TRUE(sim.setWord("M116", 9));

    // Row 1 filled with a range: a bit device steps sixteen points a row.
    typeDevice(1, "m100-2");
    EXPECT_EQ(f.TDB[1]->text(), "M100");
    EXPECT_EQ(f.TDB[2]->text(), "M116");
    typeDevice(3, "sm400");
    typeDevice(4, "zr0010");
    typeDevice(5, "tn5");
    EXPECT_EQ(f.TDB[3]->text(), "SM400");
    EXPECT_EQ(f.TDB[4]->text(), "ZR10");
    EXPECT_EQ(f.TDB[5]->text(), "TN5");
    WAIT_EQ(f.TD[1]->text(), QString::number(0x1230), 3000);
    WAIT_EQ(f.TD[2]->text(), QString("9"), 3000);
    WAIT_EQ(f.TD[3]->text(), QString("1"), 3000);
    WAIT_EQ(f.TD[4]->text(), QString("4242"), 3000);
    WAIT_EQ(f.TD[5]->text(), QString("77"), 3000);
    // A value the PLC changes shows up on its row.
    ASSERT_TRUE(sim.setWord("TN5", 78));
    WAIT_EQ(f.TD[5]->text(), QString("78"), 3000);

    // Bit 3 of M100 (the button captioned 3) and ENT: M103 comes on.
    QTest::mouseClick(f.BitButton[1][4], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(sim.word("M100").value_or(0), std::uint16_t(0x1238), 3000);
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().area, 0x90) << "written as device M";
    EXPECT_EQ(writes().back().head, 100u);
    EXPECT_EQ(f.FNames, QStringList({"P1;M100:3"}));
    EXPECT_EQ(sim.word("M96").value_or(0) & 0x0080, 0x0080) << "M103 is bit 7 of the word from M96";
    ASSERT_NO_FATAL_FAILURE(waitUntilSettled(1));

    // CR takes it back.
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("M100").value_or(0), std::uint16_t(0x1230), 3000);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_EQ(sim.word("M116"), 9) << "the next word is untouched";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(DevicesPlcsimTest, OmronAreaRowsShowTheirWordsAWordOnD200IsWrittenAndUndoneAndA10IsRefused) {
    TForm2& f = createFastForm();
    connect(f.BO, sim.ports().finsUdp, false);
    ASSERT_TRUE(sim.setWord("D100", 111));
    ASSERT_TRUE(sim.setWord("WR10", 222));
    ASSERT_TRUE(sim.setWord("H5", 333));
    ASSERT_TRUE(sim.setWord("D200", 5));
    ASSERT_TRUE(sim.setWord("A10", 0x0044));
    ASSERT_TRUE(sim.setWord("CIO10", 444));

    typeDevice(1, "d100");
    typeDevice(2, "w10");
    typeDevice(3, "h0005");
    typeDevice(4, "d200");
    typeDevice(5, "a10");
    typeDevice(6, "10");
    for (int row = 1; row <= 6; ++row) {
        const char* expected[] = {"D100", "W10", "H5", "D200", "A10", "10"};
        EXPECT_EQ(f.TDB[row]->text(), expected[row - 1]);
    }
    WAIT_EQ(f.TD[1]->text(), QString("111"), 3000);
    WAIT_EQ(f.TD[2]->text(), QString("222"), 3000);
    WAIT_EQ(f.TD[3]->text(), QString("333"), 3000);
    WAIT_EQ(f.TD[4]->text(), QString("5"), 3000);
    WAIT_EQ(f.TD[5]->text(), QString("68"), 3000);
    // A bare number stays a CIO channel, beside W10.
    WAIT_EQ(f.TD[6]->text(), QString("444"), 3000);

    // A word typed into D200's value field and Enter: it lands in DM200.
    QTest::mouseClick(f.TD[4], Qt::LeftButton);
    f.TD[4]->selectAll();
    QTest::keyClicks(f.TD[4], "123");
    QTest::keyClick(f.TD[4], Qt::Key_Return);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(123), 3000);
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().area, 0x82) << "written to the DM area";
    EXPECT_EQ(writes().back().head, 200u);
    EXPECT_EQ(f.FNames, QStringList({"P1;D200-5"}));
    ASSERT_NO_FATAL_FAILURE(waitUntilSettled(4));
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word("D200").value_or(0), std::uint16_t(5), 3000);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(waitUntilSettled(4));

    // A10 belongs to the PLC: neither a word nor a bit output is sent, each is refused with a message.
    const std::size_t writesBefore = writes().size();
    QTest::mouseClick(f.TD[5], Qt::LeftButton);
    f.TD[5]->selectAll();
    QTest::keyClicks(f.TD[5], "7");
    QTest::keyClick(f.TD[5], Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.front().contains("A0～A447")) << dialogs.messages.front().toStdString();
    QTest::mouseClick(f.BitButton[5][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2);
    QTest::qWait(200);
    EXPECT_EQ(writes().size(), writesBefore);
    EXPECT_EQ(sim.word("A10"), 0x0044);
    EXPECT_TRUE(f.FNames.isEmpty()) << f.FNames.join('|').toStdString();
    // The row keeps showing the PLC's word.
    WAIT_EQ(f.TD[5]->text(), QString("68"), 3000);
}

}  // namespace
