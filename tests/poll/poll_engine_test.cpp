// The poll pass against the simulator on loopback: order of rows, devices on
// the wire, value hand-over, the write path, and every fault a network or a
// strange reply can bring.

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <mutex>
#include <atomic>
#include <ctime>
#include <new>

#include "poll_fixture.h"
#include "support/qt_printers.h"

namespace polltest {
namespace {

using morvek::plcsim::ReplyFaultMode;

const Link kLinks[] = {
    {Maker::Mitsubishi, true, "Mitsubishi TCP"}, {Maker::Mitsubishi, false, "Mitsubishi UDP"},
    {Maker::Keyence, true, "Keyence TCP"},       {Maker::Keyence, false, "Keyence UDP"},
    {Maker::Omron, true, "Omron FINS/TCP"},      {Maker::Omron, false, "Omron FINS UDP"},
};

// Sixteen rows of a maker, what the simulator must be asked for each (device
// code or FINS area, head number) and the simulator's name of that word.
struct RowPlan {
    QStringList devices;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> wire;
    std::vector<std::string> simWord;
};

RowPlan planFor(Maker maker) {
    RowPlan p;
    auto add = [&](const QString& device, std::uint8_t code, std::uint32_t head, const std::string& sim) {
        p.devices << device;
        p.wire.push_back({code, head});
        p.simWord.push_back(sim);
    };
    auto hex = [](std::uint32_t v) { return QString::number(v, 16).toUpper(); };
    for (std::uint32_t n = 0; n < 16; ++n) {
        switch (maker) {
        case Maker::Mitsubishi:  // D decimal, W and X hex
            if (n % 3 == 0) add(QStringLiteral("D%1").arg(100 + n), 0xA8, 100 + n, "D" + std::to_string(100 + n));
            else if (n % 3 == 1) add("W" + hex(0x1F + n), 0xB4, 0x1F + n, "W" + hex(0x1F + n).toStdString());
            else add("X" + hex(n * 16), 0x9C, n * 16, "X" + hex(n * 16).toStdString());
            break;
        case Maker::Keyence:  // X: channel and bit digit, the word is the channel; D decimal
            if (n % 2 == 0) add(n == 0 ? QStringLiteral("X0") : QStringLiteral("X%1").arg(n * 10 + 5), 0x9C, n * 16,
                                "X" + hex(n * 16).toStdString());
            else add(QStringLiteral("D%1").arg(n), 0xA8, n, "D" + std::to_string(n));
            break;
        case Maker::Omron:
            add(QString::number(200 + n), 0xB0, 200 + n, "CIO" + std::to_string(200 + n));
            break;
        }
    }
    return p;
}

class PollEngineTest : public PollFixture, public ::testing::WithParamInterface<Link> {};

TEST_P(PollEngineTest, RowsAreRequestedInOrderWithTheirDevicesAndValuesHandedOver) {
    const Link link = GetParam();
    const RowPlan plan = planFor(link.maker);
    connect(link.maker, link.tcp);
    setRows(plan.devices);
    ASSERT_TRUE(sim.setWord(plan.simWord[6], 0xA5F0)) << plan.simWord[6];
    startEngine();

    ASSERT_TRUE(waitFor([&] { return reads().size() >= 34; })) << link.name;
    const auto seen = reads();
    for (std::size_t i = 0; i < 34; ++i) {
        const auto& expected = plan.wire[i % 16];
        EXPECT_EQ(seen[i].area, expected.first) << link.name << " request " << i;
        EXPECT_EQ(seen[i].head, expected.second) << link.name << " request " << i;
        EXPECT_EQ(seen[i].points, 1);
        if (link.maker == Maker::Omron) {
            EXPECT_EQ(seen[i].sid, std::uint8_t(i % 16)) << "SID is row - 1";
        }
    }
    // Only row 7 changed from 0: one hand-over, with its bits, and not again.
    ASSERT_TRUE(window.waitShown([](auto& v) { return !v.empty(); }));
    stopEngine();
    const auto shown = window.shown();
    ASSERT_EQ(shown.size(), 1u) << link.name;
    EXPECT_EQ(shown[0].row, 7);
    EXPECT_EQ(shown[0].value, 0xA5F0);
    EXPECT_EQ(shown[0].bits, "1010010111110000");
    EXPECT_EQ(state.RowLastValue[7], 0xA5F0);
    EXPECT_EQ(state.BokFill, MonitorState::ColorCyan);
}

INSTANTIATE_TEST_SUITE_P(EveryMakerAndTransport, PollEngineTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

class PollBehaviourTest : public PollFixture {};

// Sixteen good Mitsubishi rows D1..D16.
QStringList dRows() {
    QStringList rows;
    for (int n = 1; n <= RowCount; ++n) rows << QStringLiteral("D%1").arg(n);
    return rows;
}

TEST_F(PollBehaviourTest, AChangedWordIsHandedOverAgainAndATypedValueIsRepaired) {
    connect(Maker::Mitsubishi, false);
    setRows({"D1", "D2"});
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 4; }));
    sim.setWord("D2", 7);
    ASSERT_TRUE(window.waitShown([](auto& v) { return v.size() == 1; }));
    // The operator overwrote the value field: the same PLC value is shown again.
    {
        std::lock_guard guard(state.lock);
        state.RowValue[2] = "999";
    }
    ASSERT_TRUE(window.waitShown([](auto& v) { return v.size() == 2; }));
    const auto shown = window.shown();
    EXPECT_EQ(shown[1].row, 2);
    EXPECT_EQ(shown[1].value, 7);
}

// A row whose device was changed shows its old device's value until a pass
// has read the new device, whether or not the word differs.
TEST_F(PollBehaviourTest, ReadingARowsDeviceMarksItsValueRead) {
    connect(Maker::Mitsubishi, false);
    setRows({"D1", "D2"});
    state.RowValueUnread[1] = 1;
    state.RowValueUnread[2] = 1;
    sim.setWord("D2", 7);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return state.RowValueUnread[1] == 0 && state.RowValueUnread[2] == 0; }));
    // D2's word is handed over after its row is marked read.
    ASSERT_TRUE(window.waitShown([](const auto& shown) { return !shown.empty(); }));
    const auto readsOfD1 = [&] {
        std::size_t n = 0;
        for (const auto& r : reads()) n += r.head == 1 ? 1 : 0;
        return n;
    };
    const std::size_t d1Reads = readsOfD1();
    ASSERT_TRUE(waitFor([&] { return readsOfD1() >= d1Reads + 1; }));
    EXPECT_EQ(window.shown().size(), 1u) << "D1 still reads 0: no hand-over, yet read";

    const auto readsOfD5 = [&] {
        std::size_t n = 0;
        for (const auto& r : reads()) n += r.head == 5 ? 1 : 0;
        return n;
    };
    {
        std::lock_guard guard(state.lock);
        state.RowDevice[1] = "D5";
    }
    state.RowValueUnread[1] = 1;
    ASSERT_TRUE(waitFor([&] { return readsOfD5() >= 1; }));
    EXPECT_TRUE(waitFor([&] { return state.RowValueUnread[1] == 0; }));
    stopEngine();
}

TEST_F(PollBehaviourTest, AComposedWriteIsWrittenReadBackAndTheCycleGoesOn) {
    for (bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        sim.stop();
        sim.clearRequests();
        connect(Maker::Mitsubishi, tcp);
        QStringList rows;
        for (int n = 1; n <= 16; ++n) rows << QStringLiteral("D%1").arg(n);
        setRows(rows);
        startEngine();
        ASSERT_TRUE(waitFor([&] { return reads().size() >= 12; }));
        // Queued as ENT does, while polling is paused.
        state.Monitoring = 0;
        std::this_thread::sleep_for(Millis(50));  // the pass under way ends
        state.Writes.push(wordRequest(state, 5, "D5", 0x1234));
        sim.clearRequests();
        state.Monitoring = 1;
        ASSERT_TRUE(waitFor([&] { return sim.requests().size() >= 5; }));
        stopEngine();
        const auto log = sim.requests();
        ASSERT_EQ(log[0].kind, RequestKind::McRead);
        EXPECT_EQ(log[0].head, 5u) << "the word the write replaces is read just before it";
        ASSERT_EQ(log[1].kind, RequestKind::McWrite);
        EXPECT_EQ(log[1].head, 5u);
        EXPECT_EQ(log[1].area, 0xA8);
        EXPECT_EQ(log[1].data, std::vector<std::uint16_t>{0x1234});
        EXPECT_EQ(log[2].kind, RequestKind::McRead);
        EXPECT_EQ(log[2].head, 5u) << "the written row is read back next";
        EXPECT_EQ(log[3].head, 6u);
        EXPECT_EQ(log[4].head, 7u);
        EXPECT_EQ(sim.word("D5"), 0x1234);
        EXPECT_EQ(state.RowLastValue[5], 0x1234);
        EXPECT_TRUE(state.Writes.empty());
    }
}

TEST_F(PollBehaviourTest, OmronWriteCarriesTheWordHighByteFirst) {
    connect(Maker::Omron, false);
    setRows({"0", "1", "2"});
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 3; }));
    state.Monitoring = 0;
    state.Writes.push(wordRequest(state, 3, "2", 0x00FF));
    state.Monitoring = 1;
    ASSERT_TRUE(window.waitShown([](auto& v) { return !v.empty(); }));
    EXPECT_EQ(sim.word("CIO2"), 0x00FF);
    EXPECT_EQ(window.shown().at(0).row, 3);
    EXPECT_EQ(window.shown().at(0).value, 0xFF);
}

// A bit output names only its bit; the PLC meanwhile set bit 5: the thread
// reads the word right before the write and applies only the operator's bit,
// so both stay set. A clear works the same way; a word output is written as
// given, after the same read of the word it replaces.
TEST_P(PollEngineTest, ABitOutputIsAppliedToTheWordThePlcHoldsAtTheWrite) {
    const Link link = GetParam();
    const bool omron = link.maker == Maker::Omron;
    const std::string simWord = omron ? "CIO7" : "D7";
    connect(link.maker, link.tcp);
    QStringList rows;
    for (int n = 1; n <= 16; ++n) rows << (omron ? QString::number(n) : QStringLiteral("D%1").arg(n));
    setRows(rows);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 4; }));

    struct Step {
        const char* name;
        std::uint16_t before;  // the PLC's word when the write goes out
        int bit;               // 0: a word output
        bool on;
        std::uint16_t composed;  // the word of a word output
        std::uint16_t after;
    };
    const Step steps[] = {
        {"set bit 1 while the PLC set bit 5", 0x0010, 1, true, 0x0001, 0x0011},
        {"clear bit 16 keeps the others", 0x80F0, 16, false, 0x0000, 0x00F0},
        {"setting a bit that is on changes nothing", 0x0003, 2, true, 0x0002, 0x0003},
        {"a word output is written as given", 0xFFFF, 0, false, 0x1234, 0x1234},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        state.Monitoring = 0;
        std::this_thread::sleep_for(Millis(30));
        ASSERT_TRUE(sim.setWord(simWord, step.before));
        const QString device = omron ? "7" : "D7";
        sim.clearRequests();
        state.Writes.push(step.bit != 0 ? bitRequest(state, 7, device, step.bit, step.on)
                                        : wordRequest(state, 7, device, step.composed));
        state.Monitoring = 1;
        // A read the thread had already begun when polling paused may land
        // first on a loaded machine; the write is found wherever it is.
        const auto isWrite = [](const RequestRecord& r) {
            return r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite;
        };
        ASSERT_TRUE(waitFor([&] {
            const auto log = sim.requests();
            const auto at = std::find_if(log.begin(), log.end(), isWrite);
            return at != log.end() && log.end() - at >= 2;
        }));
        EXPECT_EQ(sim.word(simWord), step.after);
        const auto log = sim.requests();
        const std::size_t write = std::find_if(log.begin(), log.end(), isWrite) - log.begin();
        // Every output, a word output too, reads the word it replaces first.
        ASSERT_GE(write, 1u);
        const RequestRecord& before = log[write - 1];
        EXPECT_TRUE(before.kind == RequestKind::McRead || before.kind == RequestKind::FinsRead);
        EXPECT_EQ(before.head, 7u) << "the word is read just before the write";
        EXPECT_EQ(log[write].data, std::vector<std::uint16_t>{step.after});
        EXPECT_EQ(log[write + 1].head, 7u) << "and read back after it";
    }
}

TEST_F(PollBehaviourTest, ABitOutputWhoseWordCannotBeReadIsDroppedAndTheRowRead) {
    connect(Maker::Mitsubishi, false);
    QStringList rows;
    for (int n = 1; n <= 16; ++n) rows << QStringLiteral("D%1").arg(n);
    setRows(rows);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 4; }));
    state.Monitoring = 0;
    std::this_thread::sleep_for(Millis(30));
    sim.setWord("D3", 0x0100);
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    sim.clearRequests();
    const morvek::out::WriteRequest request = bitRequest(state, 3, "D3", 1, true);
    state.Writes.push(request);
    state.Monitoring = 1;
    ASSERT_TRUE(waitFor([&] { return sim.requests().size() >= 4; }));
    stopEngine();
    for (const auto& r : sim.requests()) EXPECT_NE(r.kind, RequestKind::McWrite) << "no write without the word";
    EXPECT_EQ(sim.word("D3"), 0x0100);
    EXPECT_TRUE(state.Writes.empty());
    const auto writes = window.writes();
    ASSERT_EQ(writes.size(), 1u) << "the request is answered";
    EXPECT_EQ(writes[0].id, request.id);
    EXPECT_EQ(writes[0].result, morvek::poll::WriteOutcome::Result::NotSent);
}

TEST_F(PollBehaviourTest, FaultyDeviceTextsTurnPinkAndTheOtherRowsKeepPolling) {
    struct Case {
        Maker maker;
        const char* bad;
        const char* good;
    };
    const Case cases[] = {
        {Maker::Mitsubishi, "Q5", "D100"},
        {Maker::Mitsubishi, "D1A", "X1A"},
        {Maker::Mitsubishi, "D99999999", "W1F"},  // no frame can carry it
        {Maker::Keyence, "X1A", "X15"},
        {Maker::Omron, "12A", "0"},
        {Maker::Omron, "70000", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        sim.stop();
        sim.clearRequests();
        state.clearPlc1Makers();
        state.Plc1Lost = 0;
        state.BokFill = 0;
        state.DeviceFieldFill[2] = 0;
        connect(c.maker, false);
        setRows({c.good, c.bad, c.good});
        startEngine();
        ASSERT_TRUE(waitFor([&] { return reads().size() >= 6; }));
        stopEngine();
        // Only the good rows 1 and 3 (the same device) are asked for.
        const auto all = reads();
        for (const auto& r : all) EXPECT_EQ(r.head, all.front().head);
        EXPECT_EQ(state.DeviceFieldFill[2], MonitorState::ColorPink);
        EXPECT_EQ(state.BokFill, MonitorState::ColorPink);
        EXPECT_EQ(state.Plc1Lost, 1);
        EXPECT_FALSE(reads().empty());
    }
}

// A row without a device is blank: neither asked for nor marked faulty.
TEST_F(PollBehaviourTest, BlankRowsAreNeitherReadNorFaulty) {
    connect(Maker::Mitsubishi, false);
    setRows({"D100", "", "D100"});  // rows 4..16 blank as well
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 6; }));
    stopEngine();
    for (const auto& r : reads()) EXPECT_EQ(r.head, 100u);
    EXPECT_NE(state.DeviceFieldFill[2], MonitorState::ColorPink);
    EXPECT_NE(state.BokFill, MonitorState::ColorPink);
    EXPECT_EQ(state.Plc1Lost, 0);
}

// A reply that is not a complete success reply to this request carries no
// value: the row is faulty, its last good value stays, polling goes on.
TEST_F(PollBehaviourTest, ErrorEndCodeWrongSidAndGarbageRepliesAreNoValue) {
    struct Case {
        Maker maker;
        bool tcp;
        ReplyFaultMode fault;
        const char* name;
    };
    const Case cases[] = {
        {Maker::Mitsubishi, false, ReplyFaultMode::ErrorEndCode, "MC error end code"},
        {Maker::Mitsubishi, true, ReplyFaultMode::ErrorEndCode, "MC/TCP error end code"},
        {Maker::Omron, false, ReplyFaultMode::ErrorEndCode, "FINS error end code"},
        {Maker::Omron, false, ReplyFaultMode::WrongSid, "FINS wrong SID"},
        {Maker::Omron, true, ReplyFaultMode::WrongSid, "FINS/TCP wrong SID"},
        {Maker::Mitsubishi, false, ReplyFaultMode::GarbageReply, "MC garbage"},
        {Maker::Omron, false, ReplyFaultMode::ShortReply, "FINS short"},
        {Maker::Mitsubishi, false, ReplyFaultMode::ShortReply, "MC short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        sim.clearFaults();
        sim.clearRequests();
        state.clearPlc1Makers();
        state.Plc1Lost = 0;
        state.BokFill = 0;
        for (auto& f : state.DeviceFieldFill) f = 0;
        connect(c.maker, c.tcp);
        const QString dev = c.maker == Maker::Omron ? "100" : "D100";
        setRows({dev});
        sim.setWord(c.maker == Maker::Omron ? "CIO100" : "D100", 1234);
        startEngine();
        ASSERT_TRUE(window.waitShown([](auto& v) { return !v.empty(); }));
        // The fault first: a pass between the two steps would read the new value fairly.
        sim.setReplyFault(c.fault);
        sim.setWord(c.maker == Maker::Omron ? "CIO100" : "D100", 4321);
        const std::size_t before = reads().size();
        ASSERT_TRUE(waitFor([&] { return reads().size() >= before + 4; }));
        stopEngine();
        const auto shown = window.shown();
        EXPECT_EQ(shown.back().value, 1234) << "the last good value stays";
        EXPECT_EQ(state.RowLastValue[1], 1234);
        EXPECT_EQ(state.DeviceFieldFill[1], MonitorState::ColorPink);
        EXPECT_EQ(state.Plc1Lost, 1);
        EXPECT_EQ(window.connectionLost(), 0) << "a bad reply is not a lost connection";
    }
}

TEST_F(PollBehaviourTest, ATcpReplySplitInTwoSegmentsIsCompleted) {
    for (Maker maker : {Maker::Mitsubishi, Maker::Omron}) {
        sim.stop();
        sim.clearFaults();
        state.clearPlc1Makers();
        connect(maker, true);
        setRows({maker == Maker::Omron ? "7" : "D7"});
        sim.setWord(maker == Maker::Omron ? "CIO7" : "D7", 0x1234);
        sim.setReplyFault(ReplyFaultMode::SplitReply);
        startEngine();
        ASSERT_TRUE(window.waitShown([](auto& v) { return !v.empty(); }));
        ASSERT_TRUE(waitFor([&] { return reads().size() >= 4; }));
        stopEngine();
        EXPECT_EQ(window.shown().back().value, 0x1234);
        EXPECT_EQ(window.connectionLost(), 0);
        EXPECT_EQ(state.DeviceFieldFill[1], MonitorState::ColorWhite) << "row 1 read without fault";
    }
}

TEST_F(PollBehaviourTest, ClosedTcpConnectionReportsTheLossAndStopsPolling) {
    connect(Maker::Keyence, true);
    setRows({"D1", "D2", "D3"});
    sim.setCloseAfter(5);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return window.connectionLost() == 1; }, Millis(3000)));
    EXPECT_EQ(state.Monitoring, 0);
    EXPECT_EQ(state.Plc1Lost, 1);
    const std::size_t after = sim.requests().size();
    std::this_thread::sleep_for(Millis(100));
    EXPECT_EQ(sim.requests().size(), after) << "no more requests once PLC1 is disconnected";
    EXPECT_EQ(window.connectionLost(), 1);
}

TEST_F(PollBehaviourTest, UdpSilenceFlashesYellowAndClearsWhenThePlcAnswersAgain) {
    connect(Maker::Mitsubishi, false);
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 6; }));
    sim.setSilent(true);
    ASSERT_TRUE(waitFor([&] { return window.captions().contains("PLC1"); }));
    EXPECT_EQ(window.bokPaints().back(), MonitorState::ColorYellow);
    EXPECT_EQ(state.McUdpNoReply, 1);
    sim.setSilent(false);
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan; }));
    stopEngine();
    EXPECT_EQ(window.captions().back(), "ENT");
    EXPECT_EQ(state.McUdpNoReply, 0);
    for (int n = 1; n <= RowCount; ++n) EXPECT_EQ(state.DeviceFieldFill[n], MonitorState::ColorWhite) << "row " << n;
}

// An MC peer over UDP that answers every one-word read with the word n*10+1
// for device D<n>, but answers D5 only after the panel has stopped waiting;
// a request for many words at once it ignores, as a PLC without it may.
class LatePeer {
public:
    explicit LatePeer(Millis late)
        : late_(late), socket_(io_, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
          port_(socket_.local_endpoint().port()) {
        thread_ = std::thread([this] { serve(); });
    }
    ~LatePeer() {
        // A datagram of its own wakes the receive; the socket is closed only
        // once the serving thread has ended.
        stop_ = true;
        asio::error_code ec;
        asio::ip::udp::socket waker(io_, asio::ip::udp::v4());
        const std::array<std::uint8_t, 1> nudge{0};
        waker.send_to(asio::buffer(nudge), asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), port_), 0, ec);
        thread_.join();
        socket_.close(ec);
    }
    std::uint16_t port() const { return port_; }
    std::vector<std::uint32_t> heads() const {
        std::lock_guard guard(lock_);
        return heads_;
    }

private:
    void serve() {
        std::array<std::uint8_t, 64> in{};
        while (!stop_) {
            asio::ip::udp::endpoint from;
            asio::error_code ec;
            const std::size_t n = socket_.receive_from(asio::buffer(in), from, 0, ec);
            if (stop_) return;
            // Nothing but a one-word read (0401) is answered, or even looked at.
            if (ec || n != 21 || in[11] != 0x01 || in[12] != 0x04) continue;
            const std::uint32_t head = in[15] | (in[16] << 8) | (in[17] << 16);
            {
                std::lock_guard guard(lock_);
                heads_.push_back(head);
            }
            if (head == 5) std::this_thread::sleep_for(late_);
            const std::uint16_t word = static_cast<std::uint16_t>(head * 10 + 1);
            const std::array<std::uint8_t, 13> reply{0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00,
                                                     0x00, 0x00, static_cast<std::uint8_t>(word),
                                                     static_cast<std::uint8_t>(word >> 8)};
            socket_.send_to(asio::buffer(reply), from, 0, ec);
        }
    }

    Millis late_;
    asio::io_context io_;
    asio::ip::udp::socket socket_;
    const std::uint16_t port_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<std::uint32_t> heads_;
    std::thread thread_;
};

// One late row over UDP: that row is faulty, the cycle goes on with the next
// row, every row is asked once a cycle, and the late reply is never taken for
// the next row's.
TEST_F(PollBehaviourTest, ALateUdpRowIsFaultyAndTheRowsAfterItGoOn) {
    LatePeer peer(testTimings().udpReceive + Millis(100));
    state.Link1.setIdentity(identity(Maker::Mitsubishi, false, peer.port()));
    state.Plc1Mitsubishi = 1;
    state.Link1.reopenRequested = 1;
    state.ScanTimeMs = 0;
    state.Monitoring = 1;
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] {
        const auto heads = peer.heads();
        return std::count(heads.begin(), heads.end(), 16u) >= 3;
    }, Millis(10000)));
    stopEngine();
    const auto heads = peer.heads();
    // Each cycle asks rows 1..16 in order; the late row 5 does not send the cycle back to row 1.
    std::vector<std::uint32_t> cycle;
    for (std::uint32_t n = 1; n <= 16; ++n) cycle.push_back(n);
    ASSERT_GE(heads.size(), 32u);
    EXPECT_EQ(std::vector<std::uint32_t>(heads.begin(), heads.begin() + 16), cycle);
    EXPECT_EQ(std::vector<std::uint32_t>(heads.begin() + 16, heads.begin() + 32), cycle);
    EXPECT_EQ(state.DeviceFieldFill[5], MonitorState::ColorPink);
    EXPECT_TRUE(window.captions().contains("PLC1"));
    for (int n = 1; n <= RowCount; ++n) {
        if (n == 5) continue;
        EXPECT_EQ(state.DeviceFieldFill[n], MonitorState::ColorWhite) << "row " << n;
        std::lock_guard guard(state.lock);
        EXPECT_EQ(state.RowValue[n], QString::number(n * 10 + 1)) << "row " << n << " shows its own word";
    }
}

TEST_F(PollBehaviourTest, RowsRoutedToPlc2WithoutAMakerAreNotRequested) {
    connect(Maker::Mitsubishi, false);
    QStringList rows;
    for (int n = 1; n <= 16; ++n) rows << QStringLiteral("D%1").arg(n);
    setRows(rows);
    state.RowOnPlc2[9] = 1;
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 40; }));
    stopEngine();
    for (const auto& r : reads()) EXPECT_NE(r.head, 9u);
}

TEST_F(PollBehaviourTest, ClosedGateSendsNothingAndAStopEndsThePassesAtOnce) {
    connect(Maker::Omron, false);
    setRows({"1"});
    state.Monitoring = 0;
    startEngine();
    std::this_thread::sleep_for(Millis(100));
    EXPECT_TRUE(reads().empty());
    state.Monitoring = 1;
    ASSERT_TRUE(waitFor([&] { return !reads().empty(); }));
    state.ScanTimeMs = 60000;  // a long pause must not hold the stop
    std::this_thread::sleep_for(Millis(50));
    const auto t0 = std::chrono::steady_clock::now();
    stopEngine();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, Millis(1000));
    const std::size_t after = sim.requests().size();
    std::this_thread::sleep_for(Millis(50));
    EXPECT_EQ(sim.requests().size(), after);
}

// Rows that cannot be polled are paced like good ones, and the window is
// asked to repaint only when a colour changes.
TEST_F(PollBehaviourTest, FaultyRowsDoNotSpinOrFloodTheWindow) {
    connect(Maker::Mitsubishi, false);
    QStringList rows{"D1"};
    for (int n = 2; n <= 16; ++n) rows << QStringLiteral("Q%1").arg(n);
    setRows(rows);
    state.ScanTimeMs = 10;
    startEngine();
    std::this_thread::sleep_for(Millis(500));
    stopEngine();
    // A cycle of sixteen rows at 10 ms a row: about three reads of D1 in half a
    // second. Fifteen faulty rows that spun would let D1 be read thousands of times.
    EXPECT_LE(reads().size(), 8u);
    EXPECT_GE(reads().size(), 2u);
    EXPECT_EQ(window.devicePaints().size(), 16u) << "fifteen fields turn pink once, D1's white once";
    EXPECT_EQ(window.bokPaints().size(), 2u) << "ENT: cyan at the first pass, then pink once";
}

// A maker button replaces the connection while a pass still waits on the old
// one: when that wait ends in silence, the new connection is neither
// disconnected (TCP) nor flagged "PLC1" (UDP).
TEST_F(PollBehaviourTest, ASilentPassOfAReplacedConnectionReportsNothing) {
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        sim.stop();
        sim.clearFaults();
        state.clearPlc1Makers();
        connect(Maker::Mitsubishi, tcp);
        setRows(dRows());
        startEngine();
        ASSERT_TRUE(waitFor([&] { return reads().size() >= 4; }));
        sim.setSilent(true);
        const std::size_t asked = sim.requestCount();
        ASSERT_TRUE(waitFor([&] { return sim.requestCount() > asked; }));  // a pass now waits in vain
        // The maker button: polling paused, the connection replaced.
        state.Monitoring = 0;
        ++state.Link1.generation;
        state.Link1.reopenRequested = 1;
        std::this_thread::sleep_for(testTimings().tcpRead * 2);  // the old pass has ended
        EXPECT_EQ(window.lossReports(), 0);
        EXPECT_FALSE(window.captions().contains("PLC1"));
        EXPECT_EQ(state.McUdpNoReply, 0);
        // The new connection polls on.
        sim.setSilent(false);
        sim.setWord("D2", 77);
        state.Monitoring = 1;
        ASSERT_TRUE(window.waitShown([](auto& v) { return !v.empty() && v.back().value == 77; }));
        stopEngine();
        EXPECT_EQ(window.connectionLost(), 0);
        EXPECT_TRUE(state.plc1HasMaker());
        EXPECT_EQ(state.BokFill, MonitorState::ColorCyan);
    }
}

// ENT and the device fields show the present: once every row has read good
// again the pink goes, while one row still faulty keeps ENT pink.
TEST_F(PollBehaviourTest, FaultMarksClearOnceEveryRowReadsGoodAgain) {
    connect(Maker::Mitsubishi, false);
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan; }));
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    ASSERT_TRUE(waitFor([&] { return state.Plc1Lost == 1 && state.DeviceFieldFill[4] == MonitorState::ColorPink; }));
    EXPECT_EQ(state.BokFill, MonitorState::ColorPink);
    sim.clearFaults();
    ASSERT_TRUE(waitFor([&] { return state.Plc1Lost == 0; }));
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan; }));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(state.DeviceFieldFill[n], MonitorState::ColorWhite) << "row " << n;

    // A row that stays faulty keeps ENT pink; the others still turn white.
    {
        std::lock_guard guard(state.lock);
        state.RowDevice[3] = "Q5";
    }
    sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    ASSERT_TRUE(waitFor([&] { return state.DeviceFieldFill[4] == MonitorState::ColorPink; }));
    sim.clearFaults();
    ASSERT_TRUE(waitFor([&] { return state.DeviceFieldFill[4] == MonitorState::ColorWhite; }));
    const std::size_t before = reads().size();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= before + 32; }));  // two more cycles
    stopEngine();
    EXPECT_EQ(state.Plc1Lost, 1);
    EXPECT_EQ(state.BokFill, MonitorState::ColorPink);
    EXPECT_EQ(state.DeviceFieldFill[3], MonitorState::ColorPink);
}

TEST_F(PollBehaviourTest, ARowRoutedToAPlcWithoutAMakerLosesItsFaultMark) {
    connect(Maker::Mitsubishi, false);
    QStringList rows;
    for (int n = 1; n <= 16; ++n) rows << (n == 9 ? QStringLiteral("Q5") : QStringLiteral("D%1").arg(n));
    setRows(rows);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return state.DeviceFieldFill[9] == MonitorState::ColorPink; }));
    state.RowOnPlc2[9] = 1;
    ASSERT_TRUE(waitFor([&] { return state.DeviceFieldFill[9] == MonitorState::ColorWhite; }));
    // Row 9 was the only faulty row, and it is not polled any more.
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan; }));
    stopEngine();
    EXPECT_EQ(state.Plc1Lost, 0);
}

// The window stand-in raises where a pass hands a value over, as an
// allocation failure would.
class RaisingWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    void showRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bits) override {
        if (raising) throw std::bad_alloc();
        RecordingWindow::showRowWords(row, value, next, bits);
    }
    std::atomic<bool> raising{false};
};

TEST_F(PollBehaviourTest, APassThatRaisesEndsLikeAFaultyRowAndPollingGoesOn) {
    MonitorState local;
    RaisingWindow raising(local);
    connect(Maker::Mitsubishi, false);
    // The same PLC as the fixture's, served through the raising window.
    local.Link1.setIdentity(state.Link1.identity());
    {
        std::lock_guard guard(local.lock);
        for (int n = 1; n <= RowCount; ++n) local.RowDevice[n] = QStringLiteral("D%1").arg(n);
        for (int n = 1; n <= RowCount; ++n) local.RowValue[n] = "0";
    }
    local.Plc1Mitsubishi = 1;
    local.Link1.reopenRequested = 1;
    local.ScanTimeMs = 10;
    local.Monitoring = 1;
    morvek::poll::PollEngine raisingEngine(local, raising, testTimings());
    std::thread runner([&] { raisingEngine.run(); });

    ASSERT_TRUE(waitFor([&] { return reads().size() >= 3; }));
    raising.raising = true;
    // D2 changes at every read now, so each of its passes raises.
    std::atomic<bool> ticking{true};
    std::thread ticker([&] {
        for (std::uint16_t v = 1; ticking; ++v) {
            sim.setWord("D2", v);
            std::this_thread::sleep_for(Millis(2));
        }
    });
    const std::size_t readsBefore = reads().size();
    std::this_thread::sleep_for(Millis(500));
    const std::size_t readsWhileRaising = reads().size() - readsBefore;
    ticking = false;
    ticker.join();
    EXPECT_EQ(local.Plc1Lost, 1);
    EXPECT_EQ(local.BokFill, MonitorState::ColorPink);
    EXPECT_EQ(local.DeviceFieldFill[2], MonitorState::ColorPink);
    // At 10 ms a pass, half a second holds about 50; a spinning thread makes thousands.
    EXPECT_LE(readsWhileRaising, 80u);
    EXPECT_GE(readsWhileRaising, 5u) << "the thread lives on";

    raising.raising = false;
    sim.setWord("D2", 4242);
    ASSERT_TRUE(raising.waitShown([](auto& v) { return !v.empty() && v.back().value == 4242; }));
    ASSERT_TRUE(waitFor([&] { return local.BokFill == MonitorState::ColorCyan; }));
    raisingEngine.requestStop();
    runner.join();
    EXPECT_EQ(local.Plc1Lost, 0);
}

// A stop cuts short a socket call that would wait thirty seconds on a silent
// PLC: the pass under way ends at once and reports nothing.
TEST_F(PollBehaviourTest, AStopCutsShortAWaitOnASilentPlc) {
    struct Case {
        Maker maker;
        bool tcp;
        const char* name;
    };
    const Case cases[] = {
        {Maker::Mitsubishi, true, "MC over TCP, reading"},
        {Maker::Mitsubishi, false, "MC over UDP, receiving"},
        {Maker::Omron, true, "FINS/TCP, node address exchange"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        sim.clearFaults();
        state.clearPlc1Makers();
        connect(c.maker, c.tcp);
        setRows({c.maker == Maker::Omron ? "1" : "D1"});
        sim.setSilent(true);
        auto timings = testTimings();
        timings.tcpRead = timings.tcpConnect = timings.udpReceive = Millis(30000);
        engine = std::make_unique<morvek::poll::PollEngine>(state, window, timings);
        thread = std::thread([this] { engine->run(); });
        ASSERT_TRUE(sim.waitForRequests(1, Millis(5000)));
        std::this_thread::sleep_for(Millis(100));  // the pass waits for the reply
        const auto start = std::chrono::steady_clock::now();
        stopEngine();
        // Only a hang waits the thirty seconds; the bound is generous on purpose.
        EXPECT_LT(std::chrono::steady_clock::now() - start, Millis(10000));
        EXPECT_EQ(window.lossReports(), 0);
    }
}

// The poll thread's own FINS/TCP connection to a server that is no FINS/TCP
// PLC gets no node numbers: the first exchange reports the loss.
TEST_F(PollBehaviourTest, AReconnectionWithoutAGrantedNodeAddressIsALoss) {
    connect(Maker::Omron, true);
    state.Link1.setPort(sim.ports().mcTcp);  // an MC PLC answers there
    setRows({"1", "2"});
    startEngine();
    ASSERT_TRUE(waitFor([&] { return window.connectionLost() == 1; }));
    stopEngine();
    EXPECT_EQ(state.Monitoring, 0);
    EXPECT_TRUE(reads().empty()) << "no FINS frame went out";
}


// Every request the pass takes is answered with its id, the words and what
// the PLC said, so the journal can record it, also one never sent. The word
// before is the one read just before the write, not the window's figure.
TEST_F(PollBehaviourTest, EachTakenWriteIsReportedWithItsWordsAndOutcome) {
    using morvek::poll::WriteOutcome;
    struct Case {
        const char* name;
        Maker maker;
        bool tcp;
        const char* device;   // row 5's device
        const char* simWord;  // the simulator's name of it
        int bit;              // 0: a word output
        std::function<void(morvek::plcsim::Simulator&)> fault;
        WriteOutcome::Result result;
        std::uint16_t endCode;
        std::optional<std::uint16_t> oldWord;
        int newWord;
    };
    const Case cases[] = {
        {"word, ok", Maker::Mitsubishi, true, "D5", "D5", 0, [](auto&) {}, WriteOutcome::Result::Ok, 0, 0x0100,
         0x1234},
        {"bit, ok: the words are those read and written", Maker::Mitsubishi, false, "D5", "D5", 2, [](auto&) {},
         WriteOutcome::Result::Ok, 0, 0x0100, 0x0102},
        // The PLC reads the word but refuses the write (a word it keeps for itself).
        {"word, refused with an end code", Maker::Omron, false, "A100", "A100", 0, [](auto&) {},
         WriteOutcome::Result::EndCode, 0x2101, 0x0100, 0x1234},
        // The read before is answered, the write is not.
        {"word, silent PLC over UDP", Maker::Mitsubishi, false, "D5", "D5", 0,
         [](auto& sim) { sim.setSilentAfter(1); }, WriteOutcome::Result::NoReply, 0, 0x0100, 0x1234},
        // Nothing is written on a word the PLC does not let the panel read:
        // the report carries the word shown when asked for (none here).
        {"word, the word before cannot be read: not sent", Maker::Mitsubishi, true, "D5", "D5", 0,
         [](auto& sim) { sim.setReplyFault(ReplyFaultMode::ErrorEndCode); }, WriteOutcome::Result::NotSent, 0,
         std::nullopt, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopEngine();
        sim.stop();
        sim.clearFaults();
        sim.clearRequests();
        state.clearPlc1Makers();  // the last case's maker is not this one's
        connect(c.maker, c.tcp);
        const bool omron = c.maker == Maker::Omron;
        QStringList rows;
        for (int n = 1; n <= 16; ++n) rows << (omron ? QString::number(n) : QStringLiteral("D%1").arg(n));
        rows[4] = c.device;
        setRows(rows);
        ASSERT_TRUE(sim.setWord(c.simWord, 0x0100));
        startEngine();
        ASSERT_TRUE(waitFor([&] { return reads().size() >= 6; }));
        state.Monitoring = 0;
        std::this_thread::sleep_for(Millis(50));  // the pass under way ends
        c.fault(sim);
        const auto request = c.bit ? bitRequest(state, 5, c.device, c.bit, true) : wordRequest(state, 5, c.device, 0x1234);
        const std::size_t before = window.writes().size();
        state.Writes.push(request);
        state.Monitoring = 1;
        ASSERT_TRUE(waitFor([&] { return window.writes().size() > before; }));
        std::this_thread::sleep_for(Millis(50));
        stopEngine();
        const auto writes = window.writes();
        ASSERT_EQ(writes.size(), before + 1) << "one report per write";
        const auto& w = writes.back();
        EXPECT_EQ(w.id, request.id);
        EXPECT_EQ(w.row, 5);
        EXPECT_EQ(w.link, 1);
        EXPECT_EQ(w.host, "127.0.0.1");
        const auto ports = sim.ports();
        EXPECT_EQ(w.port, omron ? (c.tcp ? ports.finsTcp : ports.finsUdp) : (c.tcp ? ports.mcTcp : ports.mcUdp));
        EXPECT_EQ(w.tcp, c.tcp);
        EXPECT_EQ(w.maker, omron ? morvek::comm::Maker::Omron : morvek::comm::Maker::Mitsubishi);
        EXPECT_EQ(w.device, c.device);
        EXPECT_EQ(w.kind, c.bit ? WriteOutcome::Kind::Bit : WriteOutcome::Kind::Word);
        EXPECT_EQ(w.oldWord, c.oldWord);
        EXPECT_EQ(w.newWord, c.newWord);
        EXPECT_EQ(w.result, c.result);
        if (c.result == WriteOutcome::Result::EndCode) {
            EXPECT_EQ(w.endCode, c.endCode);
        }
        if (c.result == WriteOutcome::Result::NotSent) {
            for (const auto& r : sim.requests()) EXPECT_NE(r.kind, RequestKind::McWrite);
        }
    }
}

// Watching only: a write request that reaches the pass is dropped unsent.
TEST_F(PollBehaviourTest, AMonitorOnlyPanelSendsNoWrite) {
    connect(Maker::Mitsubishi, true);
    setRows({"D1", "D2", "D3"});
    state.MonitorOnly = 1;
    startEngine();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 3; }));
    const auto request = wordRequest(state, 2, "D2", 0x1234);
    state.Writes.push(request);
    sim.clearRequests();
    ASSERT_TRUE(waitFor([&] { return reads().size() >= 6; }));
    stopEngine();
    for (const auto& r : sim.requests()) EXPECT_NE(r.kind, RequestKind::McWrite);
    EXPECT_EQ(sim.word("D2"), 0);
    EXPECT_TRUE(state.Writes.empty()) << "the request is taken, not left for later";
    // Answered as not sent, so its history line goes and the journal says so.
    const auto writes = window.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, request.id);
    EXPECT_EQ(writes[0].result, morvek::poll::WriteOutcome::Result::NotSent);
}

}  // namespace
}  // namespace polltest
