// Device and value entry through real key events in the real window against
// the simulator: ranges and start devices that the poll thread then reads,
// a ".bit" pick that ENT sets in the PLC, a "$hex" word that ENT writes and
// CR takes back, STOP dropping a composed write, and a changed device that
// never receives the old device's value.

#include <ostream>
#include <QPlainTextEdit>

#include "plcsim/simulator.h"
#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::RequestKind;
using morvek::plcsim::RequestRecord;
using Millis = std::chrono::milliseconds;
using C = MonitorState;

constexpr std::uint8_t kCodeD = 0xA8;
constexpr std::uint8_t kCodeW = 0xB4;
constexpr std::uint8_t kCodeX = 0x9C;

class EntryPlcsimTest : public FormFixture {
protected:
    void SetUp() override { sim.start(); }

    TForm2& createFastForm(Millis idle = Millis(5)) {
        FormOptions options = plcsimOptions();
        options.pollTimings.idle = idle;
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
    void connectMitsubishiTcp() { connect(form->BM, sim.ports().mcTcp, true); }

    // Typing over a field's text, as an operator who clicked into it.
    void typeOver(StyledEdit* field, const QString& keys) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

    bool wasRead(std::uint8_t area, std::uint32_t head) const {
        for (const RequestRecord& r : morvek::test::wordReads(sim.requests()))
            if (r.area == area && r.head == head) return true;
        return false;
    }
    std::vector<RequestRecord> writes() const {
        std::vector<RequestRecord> out;
        for (const RequestRecord& r : sim.requests())
            if (r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite) out.push_back(r);
        return out;
    }

    morvek::plcsim::Simulator sim;
};

TEST_F(EntryPlcsimTest, RangeAndStartDeviceFillRowsThatArePolled) {
    TForm2& f = createFastForm();
    connectMitsubishiTcp();
    ASSERT_TRUE(sim.setWord("D102", 77));

    typeOver(f.TDB[1], "d100-4");
    QTest::keyClick(f.TDB[1], Qt::Key_Return);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(f.TDB[row]->text(), QStringLiteral("D%1").arg(99 + row));
    EXPECT_EQ(f.TDB[5]->text(), "X40") << "the rest of page 1 stays";
    EXPECT_EQ(f.State().Monitoring, 1) << "the fill's ENT resumed polling";
    WAIT_EQ(f.TD[3]->text(), QString("77"), 3000);
    WAIT_EQ(wasRead(kCodeD, 103), true, 3000);

    typeOver(f.TDB0, "x1f0");
    QTest::keyClick(f.TDB0, Qt::Key_Return);
    EXPECT_EQ(f.TDB[1]->text(), "X1F0");
    EXPECT_EQ(f.TDB[16]->text(), "X2E0");
    // The window's own Enter (ENT) is not needed for the start device: polling runs.
    EXPECT_EQ(f.State().Monitoring, 1);
    ASSERT_TRUE(sim.setWord("X2E0", 0x8001));
    WAIT_EQ(f.TD[16]->text(), QString("32769"), 3000);
    WAIT_EQ(wasRead(kCodeX, 0x1F0), true, 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(EntryPlcsimTest, BitSuffixPicksTheBitAndEntSetsItOnceTheNewDeviceIsRead) {
    TForm2& f = createFastForm();
    connectMitsubishiTcp();
    ASSERT_TRUE(sim.setWord("W10", 0x0001));
    ASSERT_WAIT_EQ(wasRead(kCodeX, 0x40), true, 3000);

    // A slow PLC keeps W10 unread until after the first ENT.
    sim.setDelay(Millis(250));
    typeOver(f.TDB[5], "w10.a");
    QTest::keyClick(f.TDB[5], Qt::Key_Return);
    EXPECT_EQ(f.TDB[5]->text(), "W10");
    EXPECT_EQ(f.State().SelectedBit, "B5_11");
    EXPECT_EQ(f.BitButton[5][11]->fill(), C::ColorPink);
    // Row 5 still shows X40's value: this ENT writes nothing and reads W10.
    sim.clearRequests();
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(f.State().RowValueUnread[5].load(), std::uint8_t(0), 3000);
    WAIT_EQ(f.TD[5]->text(), QString("1"), 3000);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim.word("W10"), 0x0001);

    sim.setDelay(Millis(0));
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(sim.word("W10").value_or(0), std::uint16_t(0x0401), 3000);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].area, kCodeW);
    EXPECT_EQ(writes()[0].head, 0x10u);
    // ENT spent the pick: the bit shows the operator's ON.
    WAIT_EQ(f.BitButton[5][11]->fill(), C::ColorBlue, 3000);
    EXPECT_TRUE(f.State().SelectedBit.isEmpty());
    EXPECT_EQ(f.FNames.value(0), "P1;W10:10");
}

struct WordLink {
    const char* name;
    bool omron;
    bool tcp;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const WordLink& c, std::ostream* os) { *os << c.name; }

class EntryWordTest : public EntryPlcsimTest, public ::testing::WithParamInterface<WordLink> {};

TEST_P(EntryWordTest, DollarHexIsWrittenWithItsUndoLineAndCrRestoresTheOldValue) {
    const WordLink link = GetParam();
    TForm2& f = createFastForm();
    const auto ports = sim.ports();
    if (link.omron) connect(f.BO, link.tcp ? ports.finsTcp : ports.finsUdp, link.tcp);
    else connectMitsubishiTcp();
    const std::string device = link.omron ? "CIO2" : "X20";
    ASSERT_TRUE(sim.setWord(device, 5));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("5"), 3000);

    typeOver(f.TD[3], "$ff");
    WAIT_EQ(f.FUpdatingEdit, false, 1000);
    QTest::keyClick(f.TD[3], Qt::Key_Return);
    EXPECT_EQ(f.TD[3]->text(), "255");
    const QString line = link.omron ? "P1;2-5" : "P1;X20-5";
    EXPECT_EQ(f.FNames.value(0), line);
    QCoreApplication::processEvents();  // the memo is drawn after the handler
    EXPECT_EQ(f.Memo1->toPlainText().section('\n', 0, 0), line);
    EXPECT_EQ(f.TD[3]->fill(), C::ColorBlue);
    WAIT_EQ(sim.word(device).value_or(0), std::uint16_t(255), 3000);

    // CR takes back an output once the window has heard that it landed.
    ASSERT_WAIT_TRUE(morvek::test::answeredLastWrite(sim.requests()), 3000);
    QCoreApplication::processEvents();
    QTest::mouseClick(f.BCR, Qt::LeftButton);
    WAIT_EQ(sim.word(device).value_or(0), std::uint16_t(5), 3000);
    EXPECT_FALSE(f.FNames.contains(line));
    WAIT_EQ(f.TD[3]->text(), QString("5"), 3000);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MakersAndTransports, EntryWordTest,
                         ::testing::Values(WordLink{"Mitsubishi_TCP", false, true},
                                           WordLink{"Omron_FINS_UDP", true, false},
                                           WordLink{"Omron_FINS_TCP", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryPlcsimTest, AValueThatIsNoWordIsNeverWritten) {
    TForm2& f = createFastForm();
    connectMitsubishiTcp();
    ASSERT_WAIT_EQ(wasRead(kCodeX, 0x20), true, 3000);
    sim.clearRequests();
    for (const char* text : {"70000", "$12345", "-1", ""}) {
        dialogs.messages.clear();
        QTest::mouseClick(f.TD[3], Qt::LeftButton);
        f.TD[3]->setText(text);  // as a keypad or a preset might leave it
        QTest::keyClick(f.TD[3], Qt::Key_Return);
        // An emptied field is no entry: it shows its text again, with no message.
        EXPECT_EQ(dialogs.messages.size(), *text ? 1 : 0) << text;
        f.BOK->setFocus();
    }
    QTest::qWait(100);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(f.FNames.isEmpty());
}

TEST_F(EntryPlcsimTest, StopAfterEntDropsTheWriteBeforeItIsSent) {
    TForm2& f = createFastForm();
    connectMitsubishiTcp();
    ASSERT_WAIT_EQ(wasRead(kCodeX, 0x10), true, 3000);
    // A slow PLC: right after a request arrives, the poll thread waits a
    // quarter of a second for its reply and cannot take a write meanwhile.
    sim.setDelay(Millis(250));
    const std::size_t before = sim.requestCount();
    ASSERT_WAIT_EQ(sim.requestCount() > before, true, 2000);
    QTest::mouseClick(f.BitButton[2][1], Qt::LeftButton);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_EQ(f.State().Writes.waiting().size(), 1u) << "queued, not yet taken";
    ASSERT_EQ(f.FNames, QStringList({"P1;X10:0"}));
    QTest::mouseClick(f.BST, Qt::LeftButton);
    const std::size_t atStop = sim.requestCount();
    EXPECT_TRUE(f.State().Writes.empty());
    EXPECT_TRUE(f.FNames.isEmpty()) << "no line for an output never made";
    QTest::qWait(700);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim.word("X10"), 0);
    EXPECT_EQ(sim.requestCount(), atStop) << "polling stays stopped";
    EXPECT_EQ(f.State().Monitoring, 0);

    // Polling resumes (ENT, nothing picked: ENT spent the pick): the dropped write stays dropped.
    sim.setDelay(Millis(0));
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_EQ(f.State().Monitoring, 1);
    WAIT_EQ(sim.requestCount() >= atStop + 20, true, 3000);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(sim.word("X10"), 0);
}

TEST_F(EntryPlcsimTest, AChangedDeviceNeverReceivesTheOldDevicesValue) {
    TForm2& f = createFastForm();
    connectMitsubishiTcp();
    typeOver(f.TDB[3], "d100");
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    ASSERT_TRUE(sim.setWord("D100", 5));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("5"), 3000);

    // D100 becomes D200, Up, then ENT: the 5 on screen is D100's.
    typeOver(f.TDB[3], "d200");
    QTest::keyClick(f.TDB[3], Qt::Key_Up);
    QTest::mouseClick(f.BOK, Qt::LeftButton);
    WAIT_EQ(f.TD[3]->text(), QString("0"), 3000);
    WAIT_EQ(wasRead(kCodeD, 200), true, 3000);
    QTest::qWait(50);
    EXPECT_EQ(sim.word("D200"), 0);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(f.FNames.isEmpty());
}

}  // namespace
