// The poll pass reading every row of a link in one exchange: against the
// simulator (answering and refusing the multi-word read) and against a peer
// that ignores it; writes between snapshots; faults after snapshots worked.

#include <asio.hpp>

#include <atomic>
#include <map>

#include "poll/poll_fixture.h"

namespace polltest {
namespace {

using morvek::plcsim::SimulatorOptions;

bool isMulti(const RequestRecord& r) {
    return r.kind == RequestKind::McRandomRead || r.kind == RequestKind::FinsMultiRead;
}
bool isSingleRead(const RequestRecord& r) { return r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead; }

// Rows of any mix of the maker's word devices, each with the simulator's name
// of its word and the item the request must carry (device code or area, head).
struct Row {
    const char* device;
    const char* simWord;
    std::uint8_t area;
    std::uint32_t head;
};

std::vector<Row> rowsOf(Maker maker) {
    switch (maker) {
    case Maker::Mitsubishi:
        return {{"D100", "D100", 0xA8, 100}, {"W1F", "W1F", 0xB4, 0x1F},  {"X1A0", "X1A0", 0x9C, 0x1A0},
                {"B10", "B10", 0xA0, 0x10},   {"Y0", "Y0", 0x9D, 0},       {"D0", "D0", 0xA8, 0},
                {"D4095", "D4095", 0xA8, 4095}, {"W0", "W0", 0xB4, 0}};
    case Maker::Keyence:  // X and Y: a channel and a bit digit; the word is the channel's
        return {{"X1005", "X640", 0x9C, 0x640}, {"Y5", "Y50", 0x9D, 0x50}, {"D100", "D100", 0xA8, 100},
                {"W1F", "W1F", 0xB4, 0x1F},     {"B10", "B10", 0xA0, 0x10}, {"X0", "X0", 0x9C, 0}};
    case Maker::Omron:
        return {{"0", "CIO0", 0xB0, 0}, {"100", "CIO100", 0xB0, 100}, {"65535", "CIO65535", 0xB0, 65535},
                {"7", "CIO7", 0xB0, 7}};
    }
    return {};
}

// Sixteen rows: the maker's mix, repeated (a device may show on two rows).
std::vector<Row> sixteen(const std::vector<Row>& mix) {
    std::vector<Row> rows;
    for (int n = 0; n < RowCount; ++n) rows.push_back(mix[n % mix.size()]);
    return rows;
}

std::vector<Row> dRows() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (int n = 1; n <= RowCount; ++n) out.push_back("D" + std::to_string(n));
        return out;
    }();
    std::vector<Row> rows;
    for (int n = 1; n <= RowCount; ++n) rows.push_back({names[n - 1].c_str(), names[n - 1].c_str(), 0xA8, std::uint32_t(n)});
    return rows;
}

class SnapshotFixture : public EngineFixture {
protected:
    // The simulator is a member of this class: the engine stops before it goes.
    ~SnapshotFixture() override { stopEngine(); }

    void startSim(bool multiRead) {
        SimulatorOptions options;
        options.noMultiRead = !multiRead;
        sim = std::make_unique<morvek::plcsim::Simulator>(options);
        sim->start();
    }
    void connect(Maker maker, bool tcp, std::uint16_t port) {
        state.Link1.setIdentity(identity(maker, tcp, port));
        (maker == Maker::Mitsubishi ? state.Plc1Mitsubishi : maker == Maker::Keyence ? state.Plc1Keyence
                                                                                    : state.Plc1Omron) = 1;
        state.Link1.reopenRequested = 1;
        state.ScanTimeMs = 0;
        state.Monitoring = 1;
    }
    std::uint16_t simPort(Maker maker, bool tcp) const {
        const auto p = sim->ports();
        return maker == Maker::Omron ? (tcp ? p.finsTcp : p.finsUdp) : (tcp ? p.mcTcp : p.mcUdp);
    }
    void setRows(const std::vector<Row>& rows) {
        std::lock_guard guard(state.lock);
        for (int n = 1; n <= RowCount; ++n) {
            state.RowDevice[n] = QString(rows[n - 1].device);
            state.RowValue[n] = "0";
        }
    }
    // The last value handed over for each row (0: none).
    std::map<int, int> lastShown() const {
        std::map<int, int> out;
        for (const auto& v : window.shown()) out[v.row] = v.value;
        return out;
    }
    std::size_t count(bool (*kind)(const RequestRecord&)) const {
        std::size_t n = 0;
        for (const auto& r : sim->requests()) n += kind(r);
        return n;
    }
    bool anyPink() const {
        for (int n = 1; n <= RowCount; ++n)
            if (state.DeviceFieldFill[n] == MonitorState::ColorPink) return true;
        return state.BokFill == MonitorState::ColorPink;
    }

    std::unique_ptr<morvek::plcsim::Simulator> sim;
};

const Link kLinks[] = {
    {Maker::Mitsubishi, true, "Mitsubishi_TCP"}, {Maker::Mitsubishi, false, "Mitsubishi_UDP"},
    {Maker::Keyence, true, "Keyence_TCP"},       {Maker::Keyence, false, "Keyence_UDP"},
    {Maker::Omron, true, "Omron_TCP"},           {Maker::Omron, false, "Omron_UDP"},
};

struct LinkCase {
    Link link;
    bool multiRead;  // the simulator answers the multi-word read
};
inline void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.link.name << (c.multiRead ? "" : "_refused"); }

class SnapshotLinkTest : public SnapshotFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SnapshotLinkTest, OneRequestACycleCarriesEveryRowAndEachRowGetsItsWord) {
    const Link link = GetParam().link;
    const bool multiRead = GetParam().multiRead;
    const std::vector<Row> rows = sixteen(rowsOf(link.maker));
    startSim(multiRead);
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_TRUE(sim->setWord(rows[i].simWord, std::uint16_t(1000 + 37 * i)));
    const auto expected = [&](int row) { return int(*sim->word(rows[row - 1].simWord)); };
    connect(link.maker, link.tcp, simPort(link.maker, link.tcp));
    setRows(rows);
    startEngine();
    ASSERT_TRUE(waitFor([&] {
        const auto shown = lastShown();
        for (int row = 1; row <= RowCount; ++row)
            if (!shown.count(row) || shown.at(row) != expected(row)) return false;
        return true;
    }));
    // A word changed in the PLC reaches its rows at the next cycle.
    sim->setWord(rows[1].simWord, 4321);
    ASSERT_TRUE(waitFor([&] { return lastShown()[2] == 4321; }));
    stopEngine();
    EXPECT_FALSE(anyPink());
    EXPECT_TRUE(window.captions().isEmpty());

    std::size_t multi = 0, single = 0;
    for (const auto& r : sim->requests()) {
        single += isSingleRead(r);
        if (!isMulti(r)) continue;
        ++multi;
        if (!multiRead) continue;
        ASSERT_EQ(r.items.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(r.items[i].area, rows[i].area) << rows[i].device;
            EXPECT_EQ(r.items[i].head, rows[i].head) << rows[i].device;
        }
    }
    if (multiRead) {
        EXPECT_GE(multi, 2U);
        EXPECT_EQ(single, 0U);
    } else {
        EXPECT_EQ(multi, 1U) << "refused once, then row by row for the rest of the connection";
        EXPECT_GE(single, rows.size());
    }
}

const LinkCase kCases[] = {
    {kLinks[0], true}, {kLinks[1], true}, {kLinks[2], true}, {kLinks[3], true}, {kLinks[4], true}, {kLinks[5], true},
    {kLinks[0], false}, {kLinks[1], false}, {kLinks[2], false}, {kLinks[3], false}, {kLinks[4], false}, {kLinks[5], false},
};

INSTANTIATE_TEST_SUITE_P(EveryMakerAndTransport, SnapshotLinkTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.link.name) + (info.param.multiRead ? "" : "_refused");
});

TEST_F(SnapshotFixture, ARefusalHoldsForItsConnectionAndANewConnectionAsksAgain) {
    startSim(false);
    connect(Maker::Mitsubishi, false, simPort(Maker::Mitsubishi, false));
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] { return count(isSingleRead) >= 20; }));
    EXPECT_EQ(count(isMulti), 1U);
    // A maker button connects anew.
    state.Link1.generation = state.Link1.generation + 1;
    state.Link1.reopenRequested = 1;
    ASSERT_TRUE(waitFor([&] { return count(isMulti) == 2; }));
    stopEngine();
    EXPECT_FALSE(anyPink());
}

// A PLC that starts answering reads with an end code: the window hears of
// it once, with the code, however many reads it refuses; once a read
// succeeds again, a new refusal is said anew. On the snapshot path and on
// the row-by-row path alike.
TEST_F(SnapshotFixture, AReadRefusedWithAnEndCodeIsSaidOnceAFault) {
    for (bool multiRead : {true, false}) {
        SCOPED_TRACE(multiRead ? "snapshot" : "row by row");
        stopEngine();
        startSim(multiRead);
        connect(Maker::Mitsubishi, true, simPort(Maker::Mitsubishi, true));
        setRows(dRows());
        state.Plc1Lost = 0;
        state.BokFill = 0;
        const std::size_t before = window.refusals().size();
        auto reads = [&] { return count(isMulti) + count(isSingleRead); };
        startEngine();
        ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan && reads() >= 2; }));
        sim->setEndCode(0xC059);
        ASSERT_TRUE(waitFor([&] { return window.refusals().size() == before + 1; }));
        std::size_t reached = reads();
        ASSERT_TRUE(waitFor([&] { return reads() >= reached + 20; }));
        EXPECT_EQ(window.refusals().size(), before + 1) << "said once";
        EXPECT_EQ(window.refusals().back().endCode, 0xC059);
        EXPECT_EQ(window.refusals().back().link, 1);
        EXPECT_EQ(state.BokFill, MonitorState::ColorPink);

        sim->setEndCode(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan; }));
        sim->setEndCode(0xC051);
        ASSERT_TRUE(waitFor([&] { return window.refusals().size() == before + 2; }));
        reached = reads();
        ASSERT_TRUE(waitFor([&] { return reads() >= reached + 20; }));
        stopEngine();
        EXPECT_EQ(window.refusals().size(), before + 2);
        EXPECT_EQ(window.refusals().back().endCode, 0xC051);
        EXPECT_TRUE(window.refusals().back().device.startsWith('D'));
    }
}

// An MC peer over UDP that answers one-word reads with 0x1234 and ignores
// every other request, as a PLC may do with a command it does not know.
class SingleReadPeer {
public:
    SingleReadPeer() : socket_(io_, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this] { serve(); });
    }
    // The serving thread is woken by a datagram of its own and ends before the socket is closed.
    ~SingleReadPeer() {
        stop_ = true;
        asio::error_code ec;
        asio::ip::udp::socket waker(io_, asio::ip::udp::v4());
        waker.send_to(asio::buffer("x", 1), socket_.local_endpoint(), 0, ec);
        thread_.join();
        socket_.close(ec);
    }
    std::uint16_t port() const { return socket_.local_endpoint().port(); }
    int ignored() const { return ignored_; }

private:
    void serve() {
        std::array<std::uint8_t, 256> buffer{};
        for (;;) {
            asio::ip::udp::endpoint from;
            asio::error_code ec;
            const std::size_t n = socket_.receive_from(asio::buffer(buffer), from, 0, ec);
            if (stop_) return;
            if (ec) continue;
            if (n != 21 || buffer[11] != 0x01 || buffer[12] != 0x04) {
                ++ignored_;
                continue;
            }
            const std::uint8_t reply[] = {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x34, 0x12};
            socket_.send_to(asio::buffer(reply), from, 0, ec);
        }
    }
    asio::io_context io_;
    asio::ip::udp::socket socket_;
    std::atomic<int> ignored_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(SnapshotFixture, NoAnswerToTheFirstSnapshotFallsBackToRowsWithoutAFaultMark) {
    SingleReadPeer peer;
    connect(Maker::Mitsubishi, false, peer.port());
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] { return lastShown().size() == std::size_t(RowCount); }));
    std::this_thread::sleep_for(Millis(300));  // longer than a receive time-out: no second try
    stopEngine();
    EXPECT_EQ(peer.ignored(), 1);
    for (int row = 1; row <= RowCount; ++row) EXPECT_EQ(lastShown()[row], 0x1234);
    EXPECT_FALSE(anyPink());
    EXPECT_TRUE(window.captions().isEmpty()) << "no yellow PLC1 caption for the unanswered snapshot";
    for (const std::uint32_t colour : window.bokPaints()) EXPECT_NE(colour, MonitorState::ColorYellow);
}

class SnapshotWriteTest : public SnapshotFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SnapshotWriteTest, AWriteGoesOutBetweenSnapshotsAndTheNextSnapshotReadsItBack) {
    const bool tcp = GetParam();
    startSim(true);
    connect(Maker::Mitsubishi, tcp, simPort(Maker::Mitsubishi, tcp));
    setRows(dRows());
    startEngine();
    ASSERT_TRUE(waitFor([&] { return count(isMulti) >= 3; }));
    // Queued as ENT does, while polling is paused.
    state.Monitoring = 0;
    std::this_thread::sleep_for(Millis(50));
    sim->clearRequests();
    state.Writes.push(wordRequest(state, 5, "D5", 0x1234));
    state.Monitoring = 1;
    ASSERT_TRUE(waitFor([&] { return lastShown()[5] == 0x1234; }));
    stopEngine();
    const auto log = sim->requests();
    ASSERT_GE(log.size(), 3U);
    // The one single read is the word the write replaces, read just before it.
    EXPECT_TRUE(isSingleRead(log[0]));
    EXPECT_EQ(log[0].head, 5U);
    EXPECT_EQ(log[1].kind, RequestKind::McWrite);
    EXPECT_EQ(log[1].head, 5U);
    EXPECT_TRUE(isMulti(log[2])) << "the next snapshot reads the row back";
    for (std::size_t i = 1; i < log.size(); ++i) EXPECT_FALSE(isSingleRead(log[i])) << "request " << i;
    EXPECT_TRUE(state.Writes.empty());
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, SnapshotWriteTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "TCP" : "UDP"); });

TEST_F(SnapshotFixture, FaultsAfterSnapshotsWorkedMarkEveryRowAndClearWhenThePlcAnswers) {
    startSim(true);
    connect(Maker::Mitsubishi, false, simPort(Maker::Mitsubishi, false));
    setRows(sixteen(rowsOf(Maker::Mitsubishi)));
    const std::size_t rows = RowCount;
    startEngine();
    ASSERT_TRUE(waitFor([&] { return count(isMulti) >= 2; }));

    // An error end code: every row is faulty, the link keeps asking for snapshots.
    sim->setReplyFault(morvek::plcsim::ReplyFaultMode::ErrorEndCode);
    ASSERT_TRUE(waitFor([&] {
        for (std::size_t n = 1; n <= rows; ++n)
            if (state.DeviceFieldFill[n] != MonitorState::ColorPink) return false;
        return true;
    }));
    sim->clearFaults();
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan && !anyPink(); }));

    // Silence: ENT yellow with PLC1, rows faulty; answering again clears both.
    sim->setSilent(true);
    ASSERT_TRUE(waitFor([&] { return window.captions().contains("PLC1"); }));
    EXPECT_EQ(state.DeviceFieldFill[1], MonitorState::ColorPink);
    sim->setSilent(false);
    ASSERT_TRUE(waitFor([&] { return state.BokFill == MonitorState::ColorCyan && !anyPink(); }));
    stopEngine();
    EXPECT_EQ(window.captions().back(), "ENT");
    EXPECT_EQ(count(isSingleRead), 0U) << "faults after snapshots worked are no refusal";
}

TEST_F(SnapshotFixture, ARowThatCannotBePolledIsMarkedAndTheOthersComeInTheSnapshot) {
    startSim(true);
    sim->setWord("D1", 11);
    sim->setWord("D3", 33);
    connect(Maker::Mitsubishi, true, simPort(Maker::Mitsubishi, true));
    std::vector<Row> rows = dRows();
    rows[1] = {"Q5", "", 0, 0};
    rows[3] = {"D1A", "", 0, 0};
    setRows(rows);
    startEngine();
    ASSERT_TRUE(waitFor([&] { return lastShown()[1] == 11 && lastShown()[3] == 33; }));
    ASSERT_TRUE(waitFor([&] { return state.DeviceFieldFill[4] == MonitorState::ColorPink; }));
    stopEngine();
    EXPECT_EQ(state.DeviceFieldFill[2], MonitorState::ColorPink);
    EXPECT_EQ(state.DeviceFieldFill[1], MonitorState::ColorWhite);
    for (const auto& r : sim->requests()) {
        if (isMulti(r)) {
            EXPECT_EQ(r.items.size(), std::size_t(RowCount - 2));
        }
    }
}

// A row that shows two words gets its device's word and the next word from the same exchange, in the
// snapshot and, where the PLC refuses it, in the row's own read of two words; its neighbours keep one.
class TwoWordRowTest : public SnapshotFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(TwoWordRowTest, TheRowGetsItsWordAndTheNextOneInOneExchange) {
    const Link link = GetParam().link;
    const bool omron = link.maker == Maker::Omron;
    startSim(GetParam().multiRead);
    const char* own = omron ? "CIO100" : "D100";
    const char* next = omron ? "CIO101" : "D101";
    ASSERT_TRUE(sim->setWord(own, 0x1170));
    ASSERT_TRUE(sim->setWord(next, 0x0001));
    connect(link.maker, link.tcp, simPort(link.maker, link.tcp));
    {
        std::lock_guard guard(state.lock);
        for (int n = 1; n <= RowCount; ++n) state.RowValue[n] = "0";
        state.RowDevice[1] = omron ? "100" : "D100";
        state.RowDevice[2] = omron ? "101" : "D101";
        state.RowFormat[1] = {morvek::grid::ValueKind::U32, false};
    }
    startEngine();
    const auto lastOf = [&](int row) {
        std::optional<ShownValue> last;
        for (const auto& v : window.shown())
            if (v.row == row) last = v;
        return last;
    };
    ASSERT_TRUE(waitFor([&] {
        const auto one = lastOf(1), two = lastOf(2);
        return one && one->value == 0x1170 && one->next == 0x0001 && two && two->value == 1;
    }));
    EXPECT_EQ(lastOf(2)->next, std::nullopt);
    // A change of the next word alone reaches the row.
    sim->setWord(next, 0x0002);
    ASSERT_TRUE(waitFor([&] { return lastOf(1)->next == 0x0002; }));
    stopEngine();
    EXPECT_FALSE(anyPink());
    // The next word is never read on its own: it travels with the row's.
    for (const auto& r : sim->requests()) {
        if (isSingleRead(r) && r.head == 100) {
            EXPECT_EQ(r.points, 2U) << "row 1 reads both words at once";
        }
        // A refused request is recorded without its items.
        if (!isMulti(r) || !GetParam().multiRead) continue;
        ASSERT_EQ(r.items.size(), 3U);
        EXPECT_EQ(r.items[0].head, 100U);
        EXPECT_EQ(r.items[1].head, 101U);
        EXPECT_EQ(r.items[2].head, 101U);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMakerAndTransport, TwoWordRowTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    return std::string(info.param.link.name) + (info.param.multiRead ? "" : "_refused");
});

}  // namespace
}  // namespace polltest
