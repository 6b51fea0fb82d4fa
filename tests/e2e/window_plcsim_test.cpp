// The real window against the simulator on loopback: connecting with a maker
// button, polling sixteen rows, painting bits, writing, and losing the PLC.

#include <algorithm>
#include <ostream>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include "support/plcsim_reads.h"
#include "support/qt_wait.h"
#include "support/write_requests.h"
#include "plcsim/simulator.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

namespace {

using morvek::plcsim::ReplyFaultMode;
using morvek::plcsim::RequestKind;
using morvek::plcsim::RequestRecord;
using Millis = std::chrono::milliseconds;

// The three makers the window offers; makerButton maps each to its button and portFor maps each to
// its simulator port family.
enum class Maker { Mitsubishi, Keyence, Omron };

// One parameterised case: maker picks the button and port family, tcp picks the transport, and
// name only labels the case, so the cases built inline below pass an empty name.
struct Link {
    Maker maker;
    bool tcp;
    const char* name;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const Link& c, std::ostream* os) { *os << c.name; }

// Each maker over TCP and over UDP, six entries in all; the parameterised test runs once for each.
const Link kLinks[] = {
    {Maker::Mitsubishi, true, "Mitsubishi_TCP"}, {Maker::Mitsubishi, false, "Mitsubishi_UDP"},
    {Maker::Keyence, true, "Keyence_TCP"},       {Maker::Keyence, false, "Keyence_UDP"},
    {Maker::Omron, true, "Omron_TCP"},           {Maker::Omron, false, "Omron_UDP"},
};

class WindowPlcsimTest : public FormFixture {
protected:
    // The window is kept in the fixture's form, which makerButton and pressMaker dereference, so
    // every test creates it before pressing a maker.
    TForm2& createFastForm() {
        FormOptions options = plcsimOptions();
        form = std::make_unique<TForm2>(options);
        return showForm();
    }

    // Any maker other than Mitsubishi or Keyence gets BO.
    StyledButton* makerButton(Maker m) { return m == Maker::Mitsubishi ? form->BM : m == Maker::Keyence ? form->BK : form->BO; }

    // Fills the connection fields and presses the maker button.
    void pressMaker(const Link& link, std::uint16_t port) {
        // The fields are filled before the click so the maker button finds this link's address,
        // port, node and transport already in place.
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(port));
        // The node is always 20 here; the Omron node test clears it afterwards to see it derived
        // from the address.
        form->NODE->setText("20");
        form->TCP1->setIsChecked(link.tcp);
        QTest::mouseClick(makerButton(link.maker), Qt::LeftButton);
    }
    std::uint16_t portFor(const Link& link) const {
        const auto p = sim.ports();
        // Omron goes to the FINS ports, while Mitsubishi and Keyence share the MC ports; for
        // example, Keyence_UDP gets mcUdp.
        return link.maker == Maker::Omron ? (link.tcp ? p.finsTcp : p.finsUdp) : (link.tcp ? p.mcTcp : p.mcUdp);
    }
    // Each word read, a whole-screen read counted once for each of its words.
    std::vector<RequestRecord> reads() const { return morvek::test::wordReads(sim.requests()); }
    std::uint32_t fill(const QString& name) { return styleOf(form->FindComponent(name))->fill(); }

    // Each test gets its own simulator and starts it before asking for its ports.
    morvek::plcsim::Simulator sim;
};

class WindowLinkTest : public WindowPlcsimTest, public ::testing::WithParamInterface<Link> {};

TEST_P(WindowLinkTest, ConnectPollPaintWriteAndReadBack) {
    const Link link = GetParam();
    const bool omron = link.maker == Maker::Omron;
    // The simulator must be listening before the maker is pressed, or the connect step shows a
    // dialog, as in NoPlcListeningShowsEachMakersMessage.
    sim.start();
    TForm2& f = createFastForm();
    MonitorState& s = f.State();
    pressMaker(link, portFor(link));
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(s.Monitoring, 1);
    EXPECT_EQ(makerButton(link.maker)->fill(), MonitorState::ColorCyan);
    EXPECT_NE(s.PollThread, nullptr);

    // Sixteen rows of the maker's page 1 are asked for in order.
    ASSERT_WAIT_TRUE(reads().size() >= 20, 5000);
    auto seen = reads();
    // The first request of a cycle may be any row; find row 1.
    std::size_t start = 0;
    while (start < seen.size() && seen[start].head != 0) ++start;
    // This needs sixteen records from start on: with 20 reads and row 1 at index 4, 4 + 16 = 20 <
    // 21, so it passes.
    ASSERT_LT(start + 16, seen.size() + 1);
    for (int n = 1; n <= 16 && start + n - 1 < seen.size(); ++n) {
        const auto& r = seen[start + n - 1];
        if (omron) {
            EXPECT_EQ(r.area, 0xB0);
            // Omron rows step by one channel, so row 3 is head 2, the CIO2 set below.
            EXPECT_EQ(r.head, std::uint32_t(n - 1)) << "row " << n;
        } else {
            EXPECT_EQ(r.area, 0x9C) << "X rows";
            // MC rows step by sixteen, so row 3 is head 32, the word the test writes below as X20.
            EXPECT_EQ(r.head, std::uint32_t(16 * (n - 1))) << "row " << n;  // X0, X10.. as word numbers
        }
    }

    // A word changed in the PLC shows in row 3's value and bits.
    const std::string row3 = omron ? "CIO2" : "X20";
    // Word 5 is binary 101, bits 0 and 2, which are BitButton[3][1] and [3][3] because bit buttons
    // count from 1; [3][2] stays off.
    ASSERT_TRUE(sim.setWord(row3, 5));
    ASSERT_WAIT_EQ(f.TD[3]->text(), QString("5"), 3000);
    ASSERT_WAIT_EQ(f.BitButton[3][1]->fill(), MonitorState::ColorCyan, 1000);
    EXPECT_EQ(f.BitButton[3][3]->fill(), MonitorState::ColorCyan);
    EXPECT_EQ(f.BitButton[3][2]->fill(), MonitorState::ColorGrey) << "odd row, bit off";
    ASSERT_TRUE(sim.setWord(omron ? "CIO3" : "X30", 1));
    ASSERT_WAIT_EQ(f.TD[4]->text(), QString("1"), 3000);
    ASSERT_WAIT_EQ(f.BitButton[4][1]->fill(), MonitorState::ColorCyan, 1000);
    ASSERT_TRUE(sim.setWord(omron ? "CIO3" : "X30", 0));
    // Row 4 is even, so an off bit shows white there, where off on row 3 showed grey.
    ASSERT_WAIT_EQ(f.BitButton[4][1]->fill(), MonitorState::ColorWhite, 3000);

    // An unchanged value is not handed over again: the field keeps its text
    // even when something else writes it.
    int changes = 0;
    // Row 3 still holds 5; over 40 more reads, more than two cycles, its text must never be set
    // again.
    QObject::connect(f.TD[3], &QLineEdit::textChanged, [&] { ++changes; });
    const std::size_t before = reads().size();
    ASSERT_WAIT_TRUE(reads().size() >= before + 40, 5000);
    // The short wait delivers any signals still queued from the last reads before the count is
    // checked.
    QTest::qWait(20);
    EXPECT_EQ(changes, 0);

    // A write queued as ENT queues it: the word read just before, written, read back.
    s.Monitoring = 0;
    QTest::qWait(50);
    QString row5;
    {
        // RowDevice is shared with the poll thread, so it is read under the state's lock.
        std::lock_guard guard(s.lock);
        row5 = s.RowDevice[5];
    }
    sim.clearRequests();
    // 0x00C0 is 192, bits 6 and 7 on, which is why TD[5] must show 192 and BitButton[5][7] (bit 6)
    // turn cyan.
    s.Writes.push(morvek::testing::wordRequest(s, 5, row5, 0x00C0));
    s.Monitoring = 1;
    const auto isWrite = [](const RequestRecord& r) {
        return r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite;
    };
    // A read the thread had already begun when polling paused may land first.
    ASSERT_WAIT_TRUE(([&] {
                         const auto log = sim.requests();
                         const auto at = std::find_if(log.begin(), log.end(), isWrite);
                         // The wait ends only once a request follows the write, so log[write + 1]
                         // below exists.
                         return at != log.end() && log.end() - at >= 2;
                     }()),
                     3000);
    const auto log = sim.requests();
    const std::size_t write = std::find_if(log.begin(), log.end(), isWrite) - log.begin();
    // The write must not be first in the log, so log[write - 1] is valid.
    ASSERT_GE(write, 1u);
    EXPECT_EQ(log[write].data, std::vector<std::uint16_t>{0x00C0});
    // wordReads splits a whole-screen read into one record per word, so exactly one record means
    // the read before the write asked for that word alone.
    const auto readBefore = morvek::test::wordReads({log[write - 1]});
    ASSERT_EQ(readBefore.size(), 1u) << "the word is read just before the write, alone";
    EXPECT_EQ(readBefore[0].head, log[write].head);
    // The next read takes the written word back (with the other rows when the PLC reads many at once).
    const auto readBack = morvek::test::wordReads({log[write + 1]});
    // The read-back may be a whole-screen read, so any of its words may carry the written head.
    EXPECT_TRUE(std::any_of(readBack.begin(), readBack.end(), [&](const RequestRecord& r) { return r.head == log[write].head; }))
        << "the row is read back";
    ASSERT_WAIT_EQ(f.TD[5]->text(), QString("192"), 3000);
    ASSERT_WAIT_EQ(f.BitButton[5][7]->fill(), MonitorState::ColorCyan, 1000);
}

// Each instance is named after Link::name, giving suffixes such as Keyence_TCP.
INSTANTIATE_TEST_SUITE_P(EveryMakerAndTransport, WindowLinkTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowPlcsimTest, NoPlcListeningShowsEachMakersMessage) {
    struct Case {
        Link link;
        const char* message;
    };
    // Keyence over TCP expects its own first line; the other five share one message.
    const Case cases[] = {
        {{Maker::Mitsubishi, true, ""}, "PLC1に接続出来ません"},
        {{Maker::Keyence, true, ""}, "PLC1接続エラー: TCP接続IPアドレス、PORT ご確認ください。"},
        {{Maker::Omron, true, ""}, "PLC1に接続出来ません"},
        {{Maker::Mitsubishi, false, ""}, "PLC1に接続出来ません"},
        {{Maker::Keyence, false, ""}, "PLC1に接続出来ません"},
        {{Maker::Omron, false, ""}, "PLC1に接続出来ません"},
    };
    TForm2& f = createFastForm();
    // A port nobody listens on: the simulator's, after it stopped.
    sim.start();
    const auto ports = sim.ports();
    sim.stop();
    for (const Case& c : cases) {
        dialogs.messages.clear();
        pressMaker(c.link, c.link.tcp ? ports.mcTcp : ports.mcUdp);
        ASSERT_EQ(dialogs.messages.size(), 1);
        // Only the first line of the dialog text is compared.
        EXPECT_EQ(dialogs.messages[0].section(u'\n', 0, 0), QString::fromUtf8(c.message));
        EXPECT_FALSE(f.State().plc1HasMaker());
        EXPECT_EQ(f.State().Monitoring, 0);
        EXPECT_EQ(f.BOK->fill(), MonitorState::ColorGrey);
        EXPECT_EQ(f.State().PollThread, nullptr);
    }
}

TEST_F(WindowPlcsimTest, AWrongProbeReplyIsRefused) {
    sim.start();
    // The fault is set before any connect, so the probe each maker sends on pressing its button
    // gets a reply the window must refuse.
    sim.setReplyFault(ReplyFaultMode::GarbageReply);
    TForm2& f = createFastForm();
    for (const Link& link : {Link{Maker::Mitsubishi, true, ""}, Link{Maker::Omron, false, ""}}) {
        dialogs.messages.clear();
        pressMaker(link, portFor(link));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].section(u'\n', 0, 0), "PLC1に接続出来ません");
        EXPECT_FALSE(f.State().plc1HasMaker());
    }
}

TEST_F(WindowPlcsimTest, AddressWithoutPortChoosesTheMakerOffline) {
    TForm2& f = createFastForm();
    // With no port, pressing BM selects Mitsubishi offline: yellow, OfflineMode 1, no poll thread
    // and no dialog.
    f.TIP->setText("192.168.3.39");
    f.TP->clear();
    QTest::mouseClick(f.BM, Qt::LeftButton);
    EXPECT_EQ(f.BM->fill(), MonitorState::ColorYellow);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
    EXPECT_EQ(f.State().OfflineMode, 1);
    EXPECT_EQ(f.State().PollThread, nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(WindowPlcsimTest, TheSimulatorClosingTheConnectionDisconnectsPlc1) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Mitsubishi, true, ""}, sim.ports().mcTcp);
    ASSERT_EQ(f.State().Monitoring, 1);
    ASSERT_WAIT_TRUE(reads().size() >= 5, 3000);
    // The simulator drops the connection while polling, which must show the disconnect dialog,
    // clear every maker and turn BOK pink.
    sim.setCloseAfter(1);
    ASSERT_WAIT_EQ(dialogs.messages, QStringList({"PLC1が切断されました。再接続してください。"}), 3000);
    EXPECT_FALSE(f.State().plc1HasMaker());
    for (auto* b : {f.BM, f.BK, f.BO}) EXPECT_EQ(b->fill(), MonitorState::ColorGrey);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorPink);
    // The request count taken after the disconnect must stay the same for 100 ms.
    const std::size_t after = sim.requests().size();
    QTest::qWait(100);
    EXPECT_EQ(sim.requests().size(), after) << "nothing is polled without a maker";
}

TEST_F(WindowPlcsimTest, UdpSilenceShowsPlc1InYellowAndPollingResumes) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Keyence, false, ""}, sim.ports().mcUdp);
    ASSERT_WAIT_TRUE(reads().size() >= 5, 3000);
    // While UDP replies stop, BOK turns into a yellow PLC1; once they resume it goes back to a
    // cyan ENT.
    sim.setSilent(true);
    ASSERT_WAIT_EQ(f.BOK->text(), QString("PLC1"), 3000);
    EXPECT_EQ(f.BOK->fill(), MonitorState::ColorYellow);
    sim.clearRequests();
    sim.setSilent(false);
    ASSERT_WAIT_EQ(f.BOK->text(), QString("ENT"), 3000);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorCyan, 3000);
    // Every row is asked again and none keeps a fault mark.
    ASSERT_WAIT_TRUE(reads().size() >= 16, 3000);
    // Field rows are indexed from 1 to RowCount, and each must lose any fault colour left by the
    // silence.
    for (int n = 1; n <= RowCount; ++n) ASSERT_WAIT_EQ(f.TDB[n]->fill(), MonitorState::ColorWhite, 3000);
}

TEST_F(WindowPlcsimTest, ARowWithABadDeviceTurnsPinkAndTheOthersKeepPolling) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Mitsubishi, false, ""}, sim.ports().mcUdp);
    // A device the row's PLC refuses turns that row and BOK pink, yet row 4 still takes new values
    // and row 3 keeps white.
    f.TDB[2]->setText("Q5");
    ASSERT_WAIT_EQ(f.TDB[2]->fill(), MonitorState::ColorPink, 3000);
    ASSERT_WAIT_EQ(f.BOK->fill(), MonitorState::ColorPink, 3000);
    sim.setWord("X30", 2);
    ASSERT_WAIT_EQ(f.TD[4]->text(), QString("2"), 3000);
    EXPECT_EQ(f.TDB[3]->fill(), MonitorState::ColorWhite);
}

TEST_F(WindowPlcsimTest, ClosingTheWindowWhilePollingEndsTheThreadAndSendsNothingAfter) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Omron, false, ""}, sim.ports().finsUdp);
    ASSERT_WAIT_TRUE(reads().size() >= 5, 3000);
    QElapsedTimer timer;
    timer.start();
    // Closing must stop the poll thread within a second and clear PollThread before returning.
    f.close();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(f.State().PollThread, nullptr);
    const std::size_t after = sim.requests().size();
    // After the window is destroyed, no further request may reach the simulator within 100 ms.
    form.reset();  // releases the connections
    QTest::qWait(100);
    EXPECT_EQ(sim.requests().size(), after);
}

TEST_F(WindowPlcsimTest, OmronWithoutOwnNodeTakesTheLastOctetOfTheAddressTowardsThePlc) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Omron, false, ""}, sim.ports().finsUdp);
    ASSERT_EQ(f.State().Plc1Omron, 1);
    // The first BO click disconnects and the second reconnects with NODE empty, so the node is
    // derived and written back into NODE.
    f.TCP1->setIsChecked(false);
    QTest::mouseClick(f.BO, Qt::LeftButton);  // disconnect
    f.NODE->clear();
    QTest::mouseClick(f.BO, Qt::LeftButton);
    EXPECT_EQ(f.NODE->text(), "1") << "this computer reaches 127.0.0.1 from 127.0.0.1";
    EXPECT_EQ(f.State().Link1.identity().ownNode, 1);
    EXPECT_EQ(f.State().Plc1Omron, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(WindowPlcsimTest, SwitchingTheTransportDisconnects) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Keyence, true, ""}, sim.ports().mcTcp);
    ASSERT_EQ(f.State().Plc1Keyence, 1);
    // TCP1 was checked, so this click unchecks it, and the switch alone drops the Keyence
    // connection.
    QTest::mouseClick(f.TCP1, Qt::LeftButton);
    EXPECT_FALSE(f.TCP1->isChecked());
    EXPECT_FALSE(f.State().plc1HasMaker());
    EXPECT_EQ(f.BK->fill(), MonitorState::ColorGrey);
    // The operator connects again over UDP.
    f.TP->setText(QString::number(sim.ports().mcUdp));
    QTest::mouseClick(f.BK, Qt::LeftButton);
    EXPECT_EQ(f.State().Plc1Keyence, 1);
    EXPECT_FALSE(f.State().Link1.tcp());
    // Reads over TCP came before the switch (a snapshot a cycle gives several at once); from the
    // first read over UDP on, every read is over UDP.
    const auto overUdp = [this] {
        const auto all = reads();
        return std::count_if(all.begin(), all.end(),
                             [](const RequestRecord& r) { return r.protocol == morvek::plcsim::Protocol::McUdp; });
    };
    ASSERT_WAIT_TRUE(overUdp() >= 3, 3000);
    const auto seen = reads();
    const auto firstUdp = std::find_if(seen.begin(), seen.end(), [](const RequestRecord& r) {
        return r.protocol == morvek::plcsim::Protocol::McUdp;
    });
    // TCP reads before the switch are allowed, but none may follow the first UDP read.
    EXPECT_TRUE(std::all_of(firstUdp, seen.end(), [](const RequestRecord& r) {
        return r.protocol == morvek::plcsim::Protocol::McUdp;
    }));
}

TEST_F(WindowPlcsimTest, ThePollThreadIsCreatedOnceAcrossReconnections) {
    sim.start();
    TForm2& f = createFastForm();
    pressMaker({Maker::Mitsubishi, false, ""}, sim.ports().mcUdp);
    // The thread pointer is kept so that, after a disconnect and a reconnect, the same thread can
    // be shown to be reused.
    TMyThread* first = f.State().PollThread;
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(f.BM, Qt::LeftButton);  // disconnect
    EXPECT_FALSE(f.State().plc1HasMaker());
    EXPECT_EQ(f.TDB0->text(), "X0");
    pressMaker({Maker::Mitsubishi, false, ""}, sim.ports().mcUdp);
    EXPECT_EQ(f.State().PollThread, first);
    EXPECT_EQ(f.State().Plc1Mitsubishi, 1);
}

}  // namespace
