// The one connect procedure of a PLC link against the simulator's fault
// switches, for every maker and transport: what it returns, and the end code
// where the PLC gave one.

#include <gtest/gtest.h>

#include <asio.hpp>
#include <ostream>
#include <thread>

#include "comm/plc_link.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"

namespace {

using morvek::comm::ConnectFault;
using morvek::comm::ConnectFaultKind;
using morvek::comm::ConnectResult;
using morvek::comm::LinkClients;
using morvek::comm::LinkIdentity;
using morvek::comm::Maker;
using morvek::plcsim::ReplyFaultMode;
using Millis = std::chrono::milliseconds;

// NoEcho: a FINS PLC without the echo test; NoEchoNoRead: one that refuses the confirming read too.
enum class Fault { None, Silent, ErrorEndCode, Garbage, PortClosed, NoEcho, NoEchoNoRead };

struct Case {
    const char* name;
    Maker maker;
    bool tcp;
    Fault fault;
    std::optional<ConnectFault> expected;  // none: connected
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using K = ConnectFaultKind;
const Case kCases[] = {
    {"MitsubishiTcp", Maker::Mitsubishi, true, Fault::None, std::nullopt},
    {"KeyenceUdp", Maker::Keyence, false, Fault::None, std::nullopt},
    {"OmronUdp", Maker::Omron, false, Fault::None, std::nullopt},
    {"OmronFinsTcp", Maker::Omron, true, Fault::None, std::nullopt},
    {"SilentMcTcp", Maker::Mitsubishi, true, Fault::Silent, ConnectFault{K::NoReply, {}}},
    {"SilentMcUdp", Maker::Keyence, false, Fault::Silent, ConnectFault{K::NoReply, {}}},
    {"SilentFinsUdp", Maker::Omron, false, Fault::Silent, ConnectFault{K::NoReply, {}}},
    {"SilentFinsTcpNodeExchange", Maker::Omron, true, Fault::Silent, ConnectFault{K::NoReply, {}}},
    // Every frame refused, the echo probe too: the confirming read names the code.
    {"FinsEndCodeUdp", Maker::Omron, false, Fault::ErrorEndCode, ConnectFault{K::FinsEndCode, 0x1103, 0x1103}},
    {"FinsUdpWithoutEcho", Maker::Omron, false, Fault::NoEcho, std::nullopt},
    {"FinsUdpWithoutEchoOrRead", Maker::Omron, false, Fault::NoEchoNoRead, ConnectFault{K::FinsEndCode, 0x0401, 0x0401}},
    {"GarbageMcUdp", Maker::Mitsubishi, false, Fault::Garbage, ConnectFault{K::NotPlcReply, {}}},
    {"RefusedMcTcp", Maker::Keyence, true, Fault::PortClosed, ConnectFault{K::Refused, {}}},
    {"RefusedFinsTcp", Maker::Omron, true, Fault::PortClosed, ConnectFault{K::Refused, {}}},
};

class ConnectLinkTest : public ::testing::TestWithParam<Case> {};

morvek::comm::ConnectOptions quickOptions(bool probe = true) {
    morvek::comm::ConnectOptions options;
    options.timings = {Millis(500), Millis(300), Millis(300), Millis(5)};
    options.probe = probe;
    return options;
}

TEST_P(ConnectLinkTest, ReturnsTheClientsOrWhatWentWrong) {
    const Case c = GetParam();
    morvek::plcsim::SimulatorOptions simOptions;
    simOptions.refuseEcho = c.fault == Fault::NoEcho || c.fault == Fault::NoEchoNoRead;
    morvek::plcsim::Simulator sim(simOptions);
    sim.start();
    const auto ports = sim.ports();
    LinkIdentity id;
    id.host = "127.0.0.1";
    id.tcp = c.tcp;
    id.maker = c.maker;
    id.port = c.maker == Maker::Omron ? (c.tcp ? ports.finsTcp : ports.finsUdp) : (c.tcp ? ports.mcTcp : ports.mcUdp);
    id.plcNode = 1;
    id.ownNode = 20;
    if (c.fault == Fault::Silent) sim.setSilent(true);
    if (c.fault == Fault::ErrorEndCode) sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
    if (c.fault == Fault::Garbage) sim.setReplyFault(ReplyFaultMode::GarbageReply);
    if (c.fault == Fault::PortClosed) sim.stop();
    if (c.fault == Fault::NoEchoNoRead) sim.setEndCode(0x0401);

    const ConnectResult result = morvek::comm::connectLink(id, quickOptions());
    if (!c.expected) {
        const auto* clients = std::get_if<LinkClients>(&result);
        ASSERT_NE(clients, nullptr) << morvek::comm::toString(std::get<ConnectFault>(result).kind);
        EXPECT_EQ(clients->tcp != nullptr, c.tcp);
        EXPECT_EQ(clients->udp != nullptr, !c.tcp);
        EXPECT_EQ(clients->route.has_value(), c.maker == Maker::Omron);
        return;
    }
    const auto* fault = std::get_if<ConnectFault>(&result);
    ASSERT_NE(fault, nullptr) << "connected";
    EXPECT_EQ(morvek::comm::toString(fault->kind), std::string(morvek::comm::toString(c.expected->kind)));
    EXPECT_EQ(fault->endCode, c.expected->endCode);
    EXPECT_EQ(fault->probeEndCode, c.expected->probeEndCode);
}

INSTANTIATE_TEST_SUITE_P(FaultSwitches, ConnectLinkTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Addresses that name no PLC to send to are refused before anything is sent.
TEST(ConnectLink, AnAddressThatNamesNoPlcIsABadAddress) {
    LinkIdentity id;
    id.port = 5000;
    id.tcp = false;
    id.maker = Maker::Mitsubishi;
    id.host = "plc.example";
    EXPECT_EQ(std::get<ConnectFault>(morvek::comm::connectLink(id, quickOptions())).kind, K::BadAddress);
    id.host = "localhost";
    id.maker = Maker::Omron;
    id.plcNode.reset();  // FINS over UDP needs the PLC's node from its address
    EXPECT_EQ(std::get<ConnectFault>(morvek::comm::connectLink(id, quickOptions())).kind, K::BadAddress);
}

// The poll thread's reconnection opens without a probe; FINS/TCP still asks
// for its nodes, without which no frame can go.
TEST(ConnectLink, TheReconnectionSendsNoProbeButExchangesFinsTcpNodes) {
    morvek::plcsim::Simulator sim;
    sim.start();
    LinkIdentity id;
    id.host = "127.0.0.1";
    id.tcp = true;
    id.maker = Maker::Mitsubishi;
    id.port = sim.ports().mcTcp;
    const ConnectResult mc = morvek::comm::connectLink(id, quickOptions(false));
    ASSERT_NE(std::get_if<LinkClients>(&mc), nullptr);
    EXPECT_EQ(sim.requestCount(), 0u);

    id.maker = Maker::Omron;
    id.port = sim.ports().finsTcp;
    const ConnectResult fins = morvek::comm::connectLink(id, quickOptions(false));
    const auto* clients = std::get_if<LinkClients>(&fins);
    ASSERT_NE(clients, nullptr);
    ASSERT_TRUE(clients->route.has_value());
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, morvek::plcsim::RequestKind::NodeAddress);
    // The simulator grants client nodes from 10 on and is node 1 itself.
    EXPECT_EQ(clients->route->panelNode, 10);
    EXPECT_EQ(clients->route->plcNode, 1);
}

// An MC server that answers the probe with end code C051 (not the C059 of a
// PLC that refuses the command): the fault keeps the code for the operator's message.
TEST(ConnectLink, AnMcReplyWithAnotherEndCodeKeepsTheCode) {
    asio::io_context io;
    asio::ip::udp::socket server(io, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::thread peer([&] {
        std::array<std::uint8_t, 64> in{};
        asio::ip::udp::endpoint from;
        asio::error_code ec;
        server.receive_from(asio::buffer(in), from, 0, ec);
        const std::array<std::uint8_t, 11> reply{0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x51, 0xC0};
        if (!ec) server.send_to(asio::buffer(reply), from, 0, ec);
    });
    LinkIdentity id;
    id.host = "127.0.0.1";
    id.port = server.local_endpoint().port();
    id.tcp = false;
    id.maker = Maker::Mitsubishi;
    const ConnectResult result = morvek::comm::connectLink(id, quickOptions());
    peer.join();
    const auto* fault = std::get_if<ConnectFault>(&result);
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->kind, K::McEndCode);
    EXPECT_EQ(fault->endCode, 0xC051u);
}

// Clients opened for a connection are installed only while that connection stands: a maker
// button that dropped it meanwhile (counting the generation up first) is never undone.
TEST(PlcLinkClients, ClientsOfADroppedConnectionAreNotInstalled) {
    morvek::comm::PlcLink link(1);
    const std::int32_t opened = link.generation;
    LinkClients fresh;
    fresh.udp = std::make_shared<morvek::comm::UdpClient>(50, Millis(100));
    ++link.generation;  // the maker button drops the connection ...
    link.setClients({});  // ... and its clients
    EXPECT_FALSE(link.setClientsOf(opened, fresh));
    EXPECT_EQ(link.clients().udp, nullptr);
    EXPECT_TRUE(link.setClientsOf(link.generation, fresh));
    EXPECT_EQ(link.clients().udp, fresh.udp);
}

}  // namespace
