// The simulator as a server: its log, its fault switches, several clients, a prompt stop.

#include <gtest/gtest.h>

#include <future>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/test_hex.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"

namespace morvek::plcsim {
namespace {

using namespace morvek::comm;
using Clock = std::chrono::steady_clock;
using test::hex;
using test::spaced;

constexpr const char* kHost = "127.0.0.1";
constexpr Millis kShort{150};

Millis elapsedSince(Clock::time_point start) {
  return std::chrono::duration_cast<Millis>(Clock::now() - start);
}

// Every test gets its own started simulator holding D100 = 12345 and CIO100 = 0x1234, so each one
// can expect known replies without writing first.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.start();
    sim.setWord("D100", 12345);
    sim.setWord("CIO100", 0x1234);
  }

  // Sends one MC read of the device to the MC/UDP port and returns whatever the receive gives. On
  // a silent simulator the result is a Timeout status after kShort, not an exception.
  Received mcUdpRead(const char* device = "D100") {
    udp.send(kHost, sim.ports().mcUdp, buildMcReadRequest(McMaker::Mitsubishi, device).value());
    return udp.receive();
  }
  // The row sets the request's SID to row - 1: row 4 is logged with SID 3, and row 6 goes out with
  // SID 5.
  Received finsUdpRead(int row) {
    udp.send(kHost, sim.ports().finsUdp, buildFinsReadRequest(FinsTransport::Udp, route, row, "100").value());
    return udp.receive();
  }
  void connectMcTcp(TcpClient& client) { ASSERT_EQ(client.connect(kHost, sim.ports().mcTcp, Millis(1000)), IoStatus::Ok); }

  Simulator sim;
  UdpClient udp{50, kShort};
  FinsRoute route{1, 20};
  // Built once and reused by the TCP tests. The value() call assumes D100 always builds.
  const Bytes readD100 = buildMcReadRequest(McMaker::Mitsubishi, "D100").value();
};

TEST_F(SimulatorTest, LogsEveryRequestUntilCleared) {
  // 12345 is 0x3039 and goes low byte first, so the reply ends 39 30. The 04 00 length counts the
  // two-byte end code and the one word.
  EXPECT_EQ(mcUdpRead().bytes, hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30"));
  EXPECT_EQ(finsUdpRead(4).status, IoStatus::Ok);
  ASSERT_TRUE(sim.waitForRequests(2, Millis(1000)));
  const auto log = sim.requests();
  ASSERT_EQ(log.size(), 2U);
  EXPECT_EQ(log[0].protocol, Protocol::McUdp);
  EXPECT_EQ(log[0].kind, RequestKind::McRead);
  // D100 is logged as area code 0xA8 with head 100 and one point.
  EXPECT_EQ(log[0].area, 0xA8);
  EXPECT_EQ(log[0].head, 100U);
  EXPECT_EQ(log[0].points, 1);
  EXPECT_EQ(log[1].protocol, Protocol::FinsUdp);
  EXPECT_EQ(log[1].sid, 3);
  sim.clearRequests();
  EXPECT_EQ(sim.requestCount(), 0U);
  EXPECT_TRUE(sim.requests().empty());
  // Once cleared, the log stays empty, so waiting for a single request gives up after 20 ms with
  // false.
  EXPECT_FALSE(sim.waitForRequests(1, Millis(20)));
}

// A silent simulator still logs the request. Only the reply is withheld, and the client gets a
// Timeout after kShort.
TEST_F(SimulatorTest, SilentTakesRequestsAndAnswersNone) {
  sim.setSilent(true);
  EXPECT_EQ(mcUdpRead().status, IoStatus::Timeout);
  EXPECT_EQ(sim.requestCount(), 1U);
  sim.setSilent(false);
  EXPECT_EQ(mcUdpRead().status, IoStatus::Ok);
}

// setSilentAfter(2) counts requests from both protocols together. The MC read and the FINS read
// use up the two answers, and clearFaults brings replies back.
TEST_F(SimulatorTest, SilentAfterAnswersOnlyTheFirstRequests) {
  sim.setSilentAfter(2);
  EXPECT_EQ(mcUdpRead().status, IoStatus::Ok);
  EXPECT_EQ(finsUdpRead(1).status, IoStatus::Ok);  // counted across protocols
  EXPECT_EQ(mcUdpRead().status, IoStatus::Timeout);
  EXPECT_EQ(finsUdpRead(1).status, IoStatus::Timeout);
  sim.clearFaults();
  EXPECT_EQ(mcUdpRead().status, IoStatus::Ok);
}

// The close count is kept per connection. Each new connection gets two full 13-byte replies, and
// its third request is met by a close. The 900 ms bound shows the close comes at once, before the
// 1000 ms read timeout.
TEST_F(SimulatorTest, CloseAfterEndsEachConnectionAfterItsRequests) {
  sim.setCloseAfter(2);
  for (int connection = 0; connection < 2; ++connection) {
    TcpClient client;
    connectMcTcp(client);
    for (int i = 0; i < 2; ++i) {
      client.write(readD100);
      EXPECT_EQ(readAnnounced(client, mcAnnouncedLength, Millis(1000)).bytes.size(), 13U) << i;
    }
    client.write(readD100);
    const auto start = Clock::now();
    EXPECT_EQ(client.readAvailable(Millis(1000)).status, IoStatus::Closed) << connection;
    EXPECT_LT(elapsedSince(start), Millis(900));
  }
}

// With a 200 ms delay, a 100 ms read finds nothing. The full reply comes later, at least 190 ms
// after the write, which leaves room for timer slack.
TEST_F(SimulatorTest, DelayHoldsEachReply) {
  sim.setDelay(Millis(200));
  TcpClient client;
  connectMcTcp(client);
  client.write(readD100);
  const auto start = Clock::now();
  EXPECT_EQ(client.readAvailable(Millis(100)).status, IoStatus::Timeout);
  EXPECT_EQ(readAnnounced(client, mcAnnouncedLength, Millis(1000)).bytes.size(), 13U);
  EXPECT_GE(elapsedSince(start), Millis(190));
}

// An error end code gives C051 on MC and 0x1103 on FINS.
TEST_F(SimulatorTest, ReplyFaultsChangeWhatComesBack) {
  sim.setReplyFault(ReplyFaultMode::ErrorEndCode);
  const ReplyCheck errorReply = checkMcReply(mcUdpRead().bytes, true);
  EXPECT_EQ(errorReply.fault, comm::ReplyFault::ErrorEndCode);
  EXPECT_EQ(errorReply.endCode, 0xC051);
  const Received finsError = finsUdpRead(2);
  EXPECT_EQ(finsEndCode(finsError.bytes, FinsTransport::Udp), 0x1103);

  sim.setReplyFault(ReplyFaultMode::ShortReply);
  // A short reply keeps the 04 00 length but leaves out the word, so the check reports it as
  // Incomplete.
  EXPECT_EQ(mcUdpRead().bytes, hex("D0 00 00 FF FF 03 00 04 00 00 00"));
  EXPECT_EQ(checkMcReply(mcUdpRead().bytes, true).fault, comm::ReplyFault::Incomplete);

  sim.setReplyFault(ReplyFaultMode::GarbageReply);
  const Bytes garbage = mcUdpRead().bytes;
  // Garbage keeps the 13-byte size and changes the content.
  EXPECT_EQ(garbage.size(), 13U);
  EXPECT_NE(garbage, hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30"));

  sim.setReplyFault(ReplyFaultMode::WrongSid);
  const Received wrongSid = finsUdpRead(6);
  // The request for row 6 carried SID 5, and the reply comes back with SID 6. The check that
  // expects 5 classes it as a reply to another request.
  EXPECT_EQ(finsResponseSid(wrongSid.bytes, FinsTransport::Udp), 6);
  EXPECT_EQ(checkFinsReply(wrongSid.bytes, FinsTransport::Udp, 5, fins::kCommandRead, true).fault,
            comm::ReplyFault::OtherRequest);

  sim.setReplyFault(ReplyFaultMode::None);
  EXPECT_EQ(checkMcReply(mcUdpRead().bytes, true).word, 12345);
}

TEST_F(SimulatorTest, SplitReplyArrivesInTwoSegments) {
  sim.setReplyFault(ReplyFaultMode::SplitReply);
  TcpClient client;
  connectMcTcp(client);
  client.write(readD100);
  const Received first = client.readAvailable(Millis(1000));
  // The 13-byte reply arrives as 6 bytes and then 7. The second request then shows the stream is
  // still aligned.
  EXPECT_EQ(first.bytes.size(), 6U);  // the rest follows 100 ms later
  const Received rest = client.readExact(7, Millis(1000));
  EXPECT_EQ(rest.status, IoStatus::Ok);

  client.write(readD100);
  EXPECT_EQ(checkMcReply(readAnnounced(client, mcAnnouncedLength, Millis(1000)).bytes, true).word, 12345);
}

// Garbage replies leave the FINS/TCP node address exchange intact, so its 24-byte reply is still
// recognised.
TEST_F(SimulatorTest, ContentFaultsKeepTheNodeAddressExchange) {
  sim.setReplyFault(ReplyFaultMode::GarbageReply);
  TcpClient client;
  ASSERT_EQ(client.connect(kHost, sim.ports().finsTcp, Millis(1000)), IoStatus::Ok);
  client.write(buildFinsNodeAddressRequest());
  EXPECT_TRUE(isFinsNodeAddressReply(client.readExact(24, Millis(1000)).bytes));
}

// Four threads each write to and read back their own word D500+c, 50 times. The value c*1000+i
// keeps each write distinct, for example client 2, step 7 writes 2007 to D502. A failed connect
// returns 0 matches, which fails the check.
TEST_F(SimulatorTest, SeveralTcpClientsAtOnce) {
  std::vector<std::future<int>> clients;
  for (int c = 0; c < 4; ++c) {
    clients.push_back(std::async(std::launch::async, [this, c] {
      TcpClient client;
      if (client.connect(kHost, sim.ports().mcTcp, Millis(1000)) != IoStatus::Ok) return 0;
      const McDevice device{mc::kCodeD, static_cast<std::uint32_t>(500 + c)};
      int good = 0;
      for (std::uint16_t i = 0; i < 50; ++i) {
        const std::uint16_t value = static_cast<std::uint16_t>(c * 1000 + i);
        client.write(buildMcWriteRequest(device, std::span(&value, 1)));
        readAnnounced(client, mcAnnouncedLength, Millis(1000));
        client.write(buildMcReadRequest(device));
        if (checkMcReply(readAnnounced(client, mcAnnouncedLength, Millis(1000)).bytes, true).word == value) ++good;
      }
      return good;
    }));
  }
  for (auto& client : clients) EXPECT_EQ(client.get(), 50);
  EXPECT_EQ(sim.tcpConnectionsAccepted(), 4U);
}

// A reply held for 5 s is pending, yet stop must return within 500 ms and close both connections.
// After the stop, the ports report 0.
TEST_F(SimulatorTest, StopIsPromptWithClientsConnected) {
  TcpClient mc;
  TcpClient fins;
  connectMcTcp(mc);
  ASSERT_EQ(fins.connect(kHost, sim.ports().finsTcp, Millis(1000)), IoStatus::Ok);
  sim.setDelay(Millis(5000));
  mc.write(readD100);  // a reply is pending when the simulator stops
  ASSERT_TRUE(sim.waitForRequests(1, Millis(1000)));
  const auto start = Clock::now();
  sim.stop();
  EXPECT_LT(elapsedSince(start), Millis(500));
  EXPECT_FALSE(sim.running());
  EXPECT_EQ(mc.readAvailable(Millis(1000)).status, IoStatus::Closed);
  EXPECT_EQ(fins.readAvailable(Millis(1000)).status, IoStatus::Closed);
  EXPECT_EQ(sim.ports().mcTcp, 0);
}

// Resetting an optional port leaves that protocol unserved, and its port reads 0.
TEST(SimulatorOptions, ServesOnlyTheProtocolsAskedFor) {
  SimulatorOptions options;
  options.mcUdpPort.reset();
  options.finsTcpPort.reset();
  Simulator sim(options);
  sim.start();
  EXPECT_NE(sim.ports().mcTcp, 0);
  EXPECT_EQ(sim.ports().mcUdp, 0);
  EXPECT_NE(sim.ports().finsUdp, 0);
  EXPECT_EQ(sim.ports().finsTcp, 0);

  // A port in use cannot be taken twice.
  SimulatorOptions clash;
  // A second simulator asking for a port already in use throws from start and stays not running.
  clash.mcTcpPort = sim.ports().mcTcp;
  Simulator second(clash);
  EXPECT_THROW(second.start(), std::system_error);
  EXPECT_FALSE(second.running());
}

// The demo ticker is polled every 20 ms for up to 2 s, until D0 leaves 0.
TEST(SimulatorDemo, TickerChangesWords) {
  SimulatorOptions options;
  options.demo = true;
  Simulator sim(options);
  sim.start();
  const auto start = Clock::now();
  while (sim.word("D0") == 0 && elapsedSince(start) < Millis(2000)) std::this_thread::sleep_for(Millis(20));
  EXPECT_NE(sim.word("D0"), 0);
  EXPECT_NE(sim.word("CIO1"), 0);
  // An M word, and Omron's DM0, which is the same data memory as D0.
  EXPECT_NE(sim.word("M0"), 0);
  EXPECT_EQ(sim.word("DM0"), sim.word("D0"));
}

}  // namespace
}  // namespace morvek::plcsim
