// Two PLCs at once: rows 1..8 from PLC1, rows 9..16 routed to PLC2 and read
// from PLC2's own client, each on its own maker and transport; a fault of PLC2
// keeps to PLC2's rows.

#include <ostream>
#include <algorithm>

#include "poll_fixture.h"
#include "support/qt_printers.h"

namespace polltest {
namespace {

struct Pair {
    Link plc1;
    Link plc2;
    const char* name;
};
// Test listings name a case by its name, not by its bytes.
inline void PrintTo(const Pair& c, std::ostream* os) { *os << c.name; }

const Pair kPairs[] = {
    {{Maker::Mitsubishi, true, ""}, {Maker::Omron, false, ""}, "MitsubishiTcp_OmronUdp"},
    {{Maker::Mitsubishi, false, ""}, {Maker::Omron, true, ""}, "MitsubishiUdp_OmronFinsTcp"},
    {{Maker::Omron, false, ""}, {Maker::Keyence, true, ""}, "OmronUdp_KeyenceTcp"},
    {{Maker::Keyence, false, ""}, {Maker::Mitsubishi, false, ""}, "KeyenceUdp_MitsubishiUdp"},
};

bool isOmron(Maker m) { return m == Maker::Omron; }
// Row n's device text and the simulator's name of that word.
QString deviceText(Maker m, int n) { return isOmron(m) ? QString::number(n) : QStringLiteral("D%1").arg(n); }
std::string simWord(Maker m, int n) { return (isOmron(m) ? "CIO" : "D") + std::to_string(n); }

class TwoPlcFixture : public PollFixture {
protected:
    ~TwoPlcFixture() override { stopEngine(); }

    // PLC2 as a successful PLC2 maker button leaves it.
    void connectPlc2(Maker maker, bool tcp) {
        sim2.start();
        const auto ports = sim2.ports();
        const bool omron = isOmron(maker);
        state.Link2.setIdentity(identity(maker, tcp, omron ? (tcp ? ports.finsTcp : ports.finsUdp)
                                                           : (tcp ? ports.mcTcp : ports.mcUdp)));
        (maker == Maker::Mitsubishi ? state.Plc2Mitsubishi : maker == Maker::Keyence ? state.Plc2Keyence
                                                                                    : state.Plc2Omron) = 1;
        state.Link2.reopenRequested = 1;
    }
    // Rows 1..8 on PLC1, rows 9..16 switched to PLC2; every word n*100+n.
    void setUp(const Pair& pair) {
        connect(pair.plc1.maker, pair.plc1.tcp);
        connectPlc2(pair.plc2.maker, pair.plc2.tcp);
        QStringList rows;
        for (int n = 1; n <= 16; ++n) {
            const Maker m = n <= 8 ? pair.plc1.maker : pair.plc2.maker;
            rows << deviceText(m, n);
            ASSERT_TRUE((n <= 8 ? sim : sim2).setWord(simWord(m, n), static_cast<std::uint16_t>(n * 100 + n)));
            if (n >= 9) state.RowOnPlc2[n] = 1;
        }
        setRows(rows);
    }
    static std::vector<std::uint32_t> readHeads(const morvek::plcsim::Simulator& s) {
        std::vector<std::uint32_t> heads;
        for (const auto& r : s.requests())
            if (r.kind == RequestKind::McRead || r.kind == RequestKind::FinsRead) heads.push_back(r.head);
        return heads;
    }
    std::uint32_t lastPaint(int row) const {
        std::uint32_t colour = 0;
        for (const auto& [r, c] : window.devicePaints())
            if (r == row) colour = c;
        return colour;
    }
    bool allShown() {
        return window.waitShown([](const std::vector<ShownValue>& v) {
            for (int n = 1; n <= 16; ++n)
                if (std::none_of(v.begin(), v.end(), [n](const ShownValue& s) { return s.row == n; })) return false;
            return true;
        });
    }

    morvek::plcsim::Simulator sim2{rowByRowPlc()};
};

class TwoPlcTest : public TwoPlcFixture, public ::testing::WithParamInterface<Pair> {};

TEST_P(TwoPlcTest, EachPlcIsAskedForItsOwnRowsOnly) {
    setUp(GetParam());
    startEngine();
    ASSERT_TRUE(allShown());
    stopEngine();
    for (const ShownValue& v : window.shown()) EXPECT_EQ(v.value, v.row * 100 + v.row) << "row " << v.row;
    for (std::uint32_t head : readHeads(sim)) EXPECT_LE(head, 8u) << "PLC1 asked for a PLC2 row";
    for (std::uint32_t head : readHeads(sim2)) EXPECT_GE(head, 9u) << "PLC2 asked for a PLC1 row";
    EXPECT_EQ(window.connectionLost(), 0);
}

TEST_P(TwoPlcTest, ABitOutputOnAPlc2RowReachesPlc2Only) {
    const Pair pair = GetParam();
    setUp(pair);
    startEngine();
    ASSERT_TRUE(allShown());
    state.Monitoring = 0;
    std::this_thread::sleep_for(Millis(30));
    const std::uint16_t before = 12 * 100 + 12;
    ASSERT_TRUE(sim.setWord(simWord(pair.plc1.maker, 12), 0));
    sim.clearRequests();
    const auto request = bitRequest(state, 12, deviceText(pair.plc2.maker, 12), 16, true);
    ASSERT_EQ(request.plc, 2);
    state.Writes.push(request);
    state.Monitoring = 1;
    ASSERT_TRUE(waitFor([&] {
        return sim2.word(simWord(pair.plc2.maker, 12)) == (before | 0x8000) && !window.writes().empty();
    }));
    stopEngine();
    EXPECT_EQ(sim.word(simWord(pair.plc1.maker, 12)), 0) << "PLC1's word of the same name is untouched";
    const auto writes = window.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, request.id);
    EXPECT_EQ(writes[0].link, 2);
    EXPECT_EQ(writes[0].result, morvek::poll::WriteOutcome::Result::Ok);
    for (const auto& r : sim.requests())
        EXPECT_FALSE(r.kind == RequestKind::McWrite || r.kind == RequestKind::FinsWrite);
}

INSTANTIATE_TEST_SUITE_P(MakerAndTransportPairs, TwoPlcTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// PLC2 silent (UDP): PLC1's rows go on, PLC2's rows turn faulty and are
// asked again; once it answers again the fault marks go.
TEST_F(TwoPlcFixture, ASilentPlc2LeavesPlc1PollingAndRecovers) {
    setUp({{Maker::Mitsubishi, true, ""}, {Maker::Omron, false, ""}, ""});
    startEngine();
    ASSERT_TRUE(allShown());
    sim2.setSilent(true);
    ASSERT_TRUE(waitFor([&] {
        for (int n = 9; n <= 16; ++n)
            if (lastPaint(n) != MonitorState::ColorPink) return false;
        return true;
    }));
    sim.clearRequests();
    sim2.clearRequests();
    // PLC2 waits for its time-outs on its own: a cycle of it asks each of its
    // rows, while PLC1 goes round many times.
    ASSERT_TRUE(waitFor([&] {
        const auto heads = readHeads(sim2);
        for (std::uint32_t row = 9; row <= 16; ++row)
            if (std::find(heads.begin(), heads.end(), row) == heads.end()) return false;
        return true;
    }));
    const auto plc1Heads = readHeads(sim);
    const auto cycles = std::count(plc1Heads.begin(), plc1Heads.end(), 1u);
    EXPECT_GE(cycles, 8) << "PLC1's cycles during one cycle of the silent PLC2";
    for (std::uint32_t row = 1; row <= 8; ++row)
        EXPECT_GE(std::count(plc1Heads.begin(), plc1Heads.end(), row), cycles - 1) << "PLC1 row " << row;
    EXPECT_EQ(window.connectionLost(), 0);
    EXPECT_EQ(state.Monitoring, 1);

    sim2.setSilent(false);
    ASSERT_TRUE(waitFor([&] {
        for (int n = 9; n <= 16; ++n)
            if (lastPaint(n) != MonitorState::ColorWhite) return false;
        return state.BokFill == MonitorState::ColorCyan;
    }));
}

// The other way round: PLC1 silent over UDP while PLC2 answers. PLC2's rows
// go on, and PLC1's recover when it answers again.
TEST_F(TwoPlcFixture, ASilentPlc1OverUdpLeavesPlc2RowsPolling) {
    setUp({{Maker::Mitsubishi, false, ""}, {Maker::Omron, true, ""}, ""});
    startEngine();
    ASSERT_TRUE(allShown());
    sim.setSilent(true);
    ASSERT_TRUE(waitFor([&] {
        for (int n = 1; n <= 8; ++n)
            if (lastPaint(n) != MonitorState::ColorPink) return false;
        return true;
    }));
    sim.clearRequests();
    sim2.clearRequests();
    ASSERT_TRUE(waitFor([&] {
        const auto heads = readHeads(sim2);
        return std::count(heads.begin(), heads.end(), 16u) >= 4;
    }));
    const auto plc2Heads = readHeads(sim2);
    const auto cycles = std::count(plc2Heads.begin(), plc2Heads.end(), 16u);
    for (std::uint32_t row = 9; row <= 16; ++row)
        EXPECT_GE(std::count(plc2Heads.begin(), plc2Heads.end(), row), cycles - 1) << "PLC2 row " << row;


    sim.setSilent(false);
    ASSERT_TRUE(waitFor([&] {
        for (int n = 1; n <= 8; ++n)
            if (lastPaint(n) != MonitorState::ColorWhite) return false;
        return state.BokFill == MonitorState::ColorCyan;
    }));
}

// PLC2 over TCP goes away: PLC1 is not disconnected and polls on, PLC2's
// rows turn faulty.
TEST_F(TwoPlcFixture, AVanishedPlc2OverTcpLeavesPlc1Polling) {
    setUp({{Maker::Mitsubishi, false, ""}, {Maker::Omron, true, ""}, ""});
    startEngine();
    ASSERT_TRUE(allShown());
    sim2.stop();
    ASSERT_TRUE(waitFor([&] {
        for (int n = 9; n <= 16; ++n)
            if (lastPaint(n) != MonitorState::ColorPink) return false;
        return true;
    }));
    sim.clearRequests();
    ASSERT_TRUE(waitFor([&] {
        const auto heads = readHeads(sim);
        return std::count(heads.begin(), heads.end(), 8u) >= 3;
    }));
    stopEngine();
    EXPECT_EQ(window.connectionLost(), 0);
    EXPECT_EQ(window.lossReports(), 0);
    EXPECT_EQ(state.Plc1Mitsubishi, 1);
    EXPECT_EQ(state.Plc2Omron, 1) << "a lost PLC2 stays chosen and is asked again each cycle";
}

// PLC2 alone (PLC1 without a maker) is polled; PLC1's rows carry no fault mark.
TEST_F(TwoPlcFixture, Plc2AloneIsPolled) {
    connectPlc2(Maker::Omron, false);
    state.ScanTimeMs = 0;
    state.Monitoring = 1;
    QStringList rows;
    for (int n = 1; n <= 16; ++n) rows << QString::number(n);
    for (int n = 9; n <= 16; ++n) state.RowOnPlc2[n] = 1;
    ASSERT_TRUE(sim2.setWord("CIO10", 77));
    setRows(rows);
    startEngine();
    ASSERT_TRUE(window.waitShown([](const auto& v) {
        return std::any_of(v.begin(), v.end(), [](const ShownValue& s) { return s.row == 10 && s.value == 77; });
    }));
    stopEngine();
    for (const ShownValue& v : window.shown()) EXPECT_GE(v.row, 9);
    for (int n = 1; n <= 8; ++n) EXPECT_NE(lastPaint(n), MonitorState::ColorPink);
}

}  // namespace
}  // namespace polltest
