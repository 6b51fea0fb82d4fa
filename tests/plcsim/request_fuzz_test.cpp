// Random and mutated requests into the simulator: straight into its handling function and its stream
// framer, and over sockets into a running server. Nothing may crash or read out of bounds
// (AddressSanitizer watches), every reply must be a well-formed frame of its protocol, and the
// server must still answer a good request afterwards.

#include <gtest/gtest.h>

#include "comm/fins_frame.h"
#include "comm/frame_mutator.h"
#include "comm/mc_frame.h"
#include "comm/test_hex.h"
#include "comm/transport.h"
#include "plcsim/request_handler.h"
#include "plcsim/simulator.h"

namespace morvek::plcsim {
namespace {

using namespace morvek::comm;
using test::hex;
using test::spaced;

// Rounds per protocol for the in-process tests; the answered threshold below is a tenth of this,
// 500 rounds.
constexpr int kRounds = 5000;

// MC seed requests for the mutator: a one-point read of D100, a four-point read of X from 0x1A0, a
// three-word write to W from 0x10, and the connection probe.
std::vector<Bytes> mcCorpus() {
  const std::uint16_t words[] = {1, 2, 3};
  return {buildMcReadRequest(McDevice{mc::kCodeD, 100}), buildMcReadRequest(McDevice{mc::kCodeX, 0x1A0}, 4),
          buildMcWriteRequest(McDevice{mc::kCodeW, 0x10}, words), probeMcRequest()};
}

// FINS command frames on route {1, 10}: a two-item read with service ID 3, a two-word write with
// service ID 0, and the echo probe.
std::vector<Bytes> finsCorpus() {
  const FinsRoute route{1, 10};
  const std::uint16_t words[] = {0xABCD, 0x0001};
  return {buildFinsReadFrame(route, 3, 100, 2), buildFinsWriteFrame(route, 0, 5, words), buildProbeFinsEcho(route)};
}

// FINS/TCP seeds are two node address requests, one of them naming node 0x22, plus each FINS frame
// from finsCorpus wrapped in a FINS/TCP header.
std::vector<Bytes> finsTcpCorpus() {
  std::vector<Bytes> corpus = {buildFinsNodeAddressRequest(), buildFinsNodeAddressRequest(0x22)};
  for (const Bytes& frame : finsCorpus()) corpus.push_back(wrapFinsTcp(frame));
  return corpus;
}

// The reply is one complete frame of the protocol, answering the request's command.
void expectWellFormed(Protocol protocol, const Bytes& request, const Bytes& reply) {
  // Each minimum size is the fixed part of a reply with nothing after its end code, so a shorter
  // reply cannot hold the fields the later asserts read.
  switch (protocol) {
    case Protocol::McTcp:
    case Protocol::McUdp:
      // 11 bytes is the nine-byte MC header plus a two-byte end code; the announced length must
      // equal the real size, so no bytes may be missing or extra.
      ASSERT_GE(reply.size(), 11U);
      ASSERT_EQ(reply[0], 0xD0);
      ASSERT_EQ(mcAnnouncedLength(reply), reply.size());
      break;
    case Protocol::FinsUdp:
      // 14 bytes is the ten-byte FINS header, the two-byte command code at bytes 10 and 11, and a
      // two-byte end code; the reply must repeat the request's command code.
      ASSERT_GE(reply.size(), 14U);
      ASSERT_EQ(reply[0], 0xC0);
      ASSERT_EQ(reply[10], request[10]);
      ASSERT_EQ(reply[11], request[11]);
      break;
    case Protocol::FinsTcp:
      // A FINS/TCP header alone is 16 bytes; the reply must start with the "FINS" magic and
      // announce exactly its own size.
      ASSERT_GE(reply.size(), 16U);
      ASSERT_EQ(std::string(reply.begin(), reply.begin() + 4), "FINS");
      ASSERT_EQ(finsTcpAnnouncedLength(reply), reply.size());
      break;
  }
}

TEST(RequestFuzz, HandlingFunctionAnswersWellFormedOrNotAtAll) {
  DeviceMemory memory;
  FinsNodePool nodes(1, 10);
  FinsTcpSession session;
  HandlerContext context{memory, nodes, session};
  test::FrameMutator mutator(3);
  const std::pair<Protocol, std::vector<Bytes>> protocols[] = {
      {Protocol::McUdp, mcCorpus()}, {Protocol::FinsUdp, finsCorpus()}, {Protocol::FinsTcp, finsTcpCorpus()}};
  for (const auto& [protocol, corpus] : protocols) {
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Every seventh round (0, 7, 14 and so on) turns on the error end code fault, so faulted
      // answers are checked for shape too.
      context.errorEndCode = round % 7 == 0;
      const Bytes request = mutator.next(corpus);
      const Handled handled = handleRequest(protocol, request, context);
      // Silence is allowed for a mutated request; only requests that get an answer are checked.
      if (!handled.reply) continue;
      ++answered;
      ASSERT_TRUE(handled.record) << spaced(request);
      expectWellFormed(protocol, request, *handled.reply);
      // A failed ASSERT inside expectWellFormed only returns from that helper, so the test checks
      // for a fatal failure here to stop and report the protocol and request.
      if (HasFatalFailure()) FAIL() << toString(protocol) << " request " << spaced(request);
    }
    // At least 500 of the 5000 mutated requests must still be answered; otherwise the mutations
    // would mostly test the rejection path.
    EXPECT_GT(answered, kRounds / 10) << toString(protocol) << ": the mutations should mostly stay answerable";
  }
}

TEST(RequestFuzz, FramerCutsOnlyWholeMessagesFromAnyStream) {
  test::FrameMutator mutator(4);
  for (const auto& [kind, corpus] : {std::pair{StreamFramer::Kind::Mc, mcCorpus()},
                                     std::pair{StreamFramer::Kind::FinsTcp, finsTcpCorpus()}}) {
    // The framer is capped at 512 bytes, so every message it cuts and everything it holds must
    // stay within that.
    StreamFramer framer(kind, 512);
    for (int round = 0; round < kRounds; ++round) {
      // All rounds feed one continuous stream, so a mutated length can make a message straddle
      // later appends.
      framer.append(mutator.next(corpus));
      while (auto message = framer.next()) {
        if (kind == StreamFramer::Kind::Mc) {
          ASSERT_EQ(mcAnnouncedLength(*message), message->size());
          // 0x50 is the first byte of every MC request in the corpus, so a cut message must start
          // there.
          ASSERT_EQ((*message)[0], 0x50);
        } else {
          ASSERT_EQ(finsTcpAnnouncedLength(*message), message->size());
          ASSERT_EQ((*message)[0], 'F');
        }
        ASSERT_LE(message->size(), 512U);
      }
      ASSERT_LE(framer.buffered(), 512U);
    }
  }
}

// Junk over every socket; afterwards each protocol still answers a good request.
TEST(RequestFuzz, ServerSurvivesJunkOnEverySocket) {
  Simulator sim;
  sim.start();
  // These values are stored before the junk, so the good reads at the end show that memory is
  // still served.
  sim.setWord("D7", 77);
  sim.setWord("CIO7", 707);
  const Ports ports = sim.ports();
  test::FrameMutator mutator(5);
  constexpr int kSocketRounds = 300;
  constexpr const char* kHost = "127.0.0.1";

  // The 5 ms timeout keeps the drain loop below short; it reads replies until none arrives, so
  // they do not pile up between rounds.
  UdpClient udp(2048, Millis(5));
  for (int round = 0; round < kSocketRounds; ++round) {
    const Bytes mc = mutator.next(mcCorpus());
    const Bytes fins = mutator.next(finsCorpus());
    if (!mc.empty()) udp.send(kHost, ports.mcUdp, mc);
    if (!fins.empty()) udp.send(kHost, ports.finsUdp, fins);
    while (udp.receive().status == IoStatus::Ok) {
    }
  }

  // TCP: junk, then enough zero bytes to complete any message the junk announced (zeros start no
  // message), then a good request on the same connection.
  const auto junkThenGoodRequest = [&](std::uint16_t port, const std::vector<Bytes>& corpus, const Bytes& good,
                                       const AnnouncedLength& announced) -> Bytes {
    TcpClient client;
    // If the connection fails, the lambda returns an empty reply instead of the answer to the good
    // request.
    if (client.connect(kHost, port, Millis(1000)) != IoStatus::Ok) return {};
    for (int round = 0; round < kSocketRounds; ++round) client.write(mutator.next(corpus));
    client.write(Bytes(9000, 0x00));
    // Replies to the junk are read and thrown away, so the next read gets the answer to the good
    // request.
    while (client.readAvailable(Millis(100)).status == IoStatus::Ok) {
    }
    client.write(good);
    // readAnnounced reads one message whose size comes from the given length function.
    return readAnnounced(client, announced, Millis(1000)).bytes;
  };
  const Bytes mcReply = junkThenGoodRequest(ports.mcTcp, mcCorpus(), buildMcReadRequest(McDevice{mc::kCodeD, 7}),
                                            mcAnnouncedLength);
  EXPECT_EQ(checkMcReply(mcReply, true).word, 77) << spaced(mcReply);
  const FinsRoute route{1, 10};
  const Bytes finsReply = junkThenGoodRequest(ports.finsTcp, finsTcpCorpus(),
                                              wrapFinsTcp(buildFinsReadFrame(route, 9, 7)), finsTcpAnnouncedLength);
  // 9 is the service ID passed to buildFinsReadFrame, and 707 is the word stored in CIO7.
  EXPECT_EQ(checkFinsReply(finsReply, FinsTransport::Tcp, 9, fins::kCommandRead, true).word, 707) << spaced(finsReply);

  // A fresh UDP client with a one-second timeout checks that both datagram sockets still answer
  // after the junk.
  UdpClient check(50, Millis(1000));
  check.send(kHost, ports.mcUdp, buildMcReadRequest(McDevice{mc::kCodeD, 7}));
  EXPECT_EQ(checkMcReply(check.receive().bytes, true).word, 77);
  check.send(kHost, ports.finsUdp, buildFinsReadFrame(route, 4, 7));
  EXPECT_EQ(checkFinsReply(check.receive().bytes, FinsTransport::Udp, 4, fins::kCommandRead, true).word, 707);
}

}  // namespace
}  // namespace morvek::plcsim
