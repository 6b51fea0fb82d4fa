// The panel's own frame builders and clients against the simulator on loopback: what they build is
// what a PLC understands, and what they parse is what a PLC answers.

#include <gtest/gtest.h>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/snapshot_read.h"
#include "comm/test_hex.h"
#include "comm/transport.h"
#include "plcsim/simulator.h"

namespace morvek::comm {
namespace {

using test::spaced;

// Shared by every connect, read and receive in these tests; the simulator listens on the loopback
// address kHost.
constexpr Millis kTimeout{1000};
constexpr const char* kHost = "127.0.0.1";

// Each test gets a fresh simulator with FINS node 7 whose TCP clients are numbered from 30, and
// the node exchange tests below expect exactly these numbers. The three clients stay open between
// exchanges within one test.
class FramesAgainstPlcsim : public ::testing::Test {
 protected:
  void SetUp() override {
    plcsim::SimulatorOptions options;
    options.finsNode = 7;
    options.firstClientNode = 30;
    sim = std::make_unique<plcsim::Simulator>(options);
    sim->start();
  }

  Bytes exchangeMcTcp(const Bytes& request) {
    // The MC TCP connection is opened on first use and then reused, so a later request travels on
    // the same connection as earlier ones, which the probe test relies on.
    if (!mcTcp.isOpen()) {
      EXPECT_EQ(mcTcp.connect(kHost, sim->ports().mcTcp, kTimeout), IoStatus::Ok);
    }
    EXPECT_EQ(mcTcp.write(request), IoStatus::Ok);
    // mcAnnouncedLength is passed so the reply is taken to the length its own header announces: 9
    // bytes plus the length field, which is 13 for a one-word read.
    return readAnnounced(mcTcp, mcAnnouncedLength, kTimeout).bytes;
  }
  Bytes exchangeUdp(std::uint16_t port, const Bytes& request) {
    EXPECT_EQ(udp.send(kHost, port, request), IoStatus::Ok);
    return udp.receive().bytes;
  }
  // Unlike exchangeMcTcp, this does not connect; the test connects finsTcp and exchanges node
  // addresses before calling it.
  Bytes exchangeFinsTcp(const Bytes& request) {
    EXPECT_EQ(finsTcp.write(request), IoStatus::Ok);
    return readAnnounced(finsTcp, finsTcpAnnouncedLength, kTimeout).bytes;
  }

  std::unique_ptr<plcsim::Simulator> sim;
  TcpClient mcTcp;
  TcpClient finsTcp;
  UdpClient udp{50, kTimeout};
};

// The two texts differ only in the X1005 and Y5 rows. There the panel's decimal number becomes a
// hex word address in the simulator: X1005 is word 100 times 16, 0x640, and Y5 is 5 times 16,
// 0x50.
struct McCase {
  McMaker maker;
  const char* device;
  const char* simDevice;  // the same word in the simulator's (Mitsubishi) naming
};

// Every row is written and read back, and the snapshot test reads all rows of one maker in a
// single request, so a row added here is covered by all of them.
const McCase kMcCases[] = {
    {McMaker::Mitsubishi, "D100", "D100"},   {McMaker::Mitsubishi, "W1F", "W1F"},
    {McMaker::Mitsubishi, "B7FF", "B7FF"},   {McMaker::Mitsubishi, "X1A0", "X1A0"},
    {McMaker::Mitsubishi, "Y0", "Y0"},       {McMaker::Keyence, "D100", "D100"},
    {McMaker::Keyence, "W1F", "W1F"},        {McMaker::Keyence, "B10", "B10"},
    {McMaker::Keyence, "X1005", "X640"},     {McMaker::Keyence, "Y5", "Y50"},
    {McMaker::Keyence, "X0", "X0"},
    // Mitsubishi's other devices: bit devices read sixteen points from the number on.
    {McMaker::Mitsubishi, "M100", "M100"},   {McMaker::Mitsubishi, "L16", "L16"},
    {McMaker::Mitsubishi, "F0", "F0"},       {McMaker::Mitsubishi, "V32", "V32"},
    {McMaker::Mitsubishi, "SM400", "SM400"}, {McMaker::Mitsubishi, "SD100", "SD100"},
    {McMaker::Mitsubishi, "R100", "R100"},   {McMaker::Mitsubishi, "ZR32768", "ZR32768"},
    {McMaker::Mitsubishi, "TS16", "TS16"},   {McMaker::Mitsubishi, "TC0", "TC0"},
    {McMaker::Mitsubishi, "TN5", "TN5"},     {McMaker::Mitsubishi, "CS32", "CS32"},
    {McMaker::Mitsubishi, "CC0", "CC0"},     {McMaker::Mitsubishi, "CN199", "CN199"},
    {McMaker::Mitsubishi, "SB1F0", "SB1F0"}, {McMaker::Mitsubishi, "SW1F", "SW1F"},
    {McMaker::Mitsubishi, "DX100", "DX100"}, {McMaker::Mitsubishi, "DY20", "DY20"},
};

// The write as the poll thread composes it: device number text converted in place, device code text,
// data text low byte first.
Bytes mcWriteRequest(const McCase& c, std::uint16_t value) {
  const std::string_view device = c.device;
  const McDeviceKind* kind = findMcDeviceKind(c.maker, device);
  // Stripping the matched name's length leaves the number text, e.g. "1005" for X1005, which
  // convertWriteDeviceNumber turns into "000640". kind is dereferenced unchecked, so every row's
  // device must be in the table, and value() throws if the conversion refuses it.
  const std::string number = convertWriteDeviceNumber(c.maker, kind->name, device.substr(kind->name.size())).value();
  const std::uint8_t data[] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  // The code byte becomes its two-digit hex text, "A8" for D. The two data bytes become four hex
  // digits low byte first, so 0x300A gives "0A30".
  return buildMcWriteRequest(number, bytesToHex(ByteView(&kind->code, 1)), bytesToHex(data)).value();
}

TEST_F(FramesAgainstPlcsim, McWriteThenReadBackOverTcpAndUdp) {
  std::uint16_t value = 0x1001;
  for (const bool overTcp : {true, false}) {
    for (const McCase& c : kMcCases) {
      const std::string name = std::string(overTcp ? "TCP " : "UDP ") +
                               (c.maker == McMaker::Mitsubishi ? "Mitsubishi " : "Keyence ") + c.device;
      // x*3+7 never maps a value to itself modulo 65536, since that would need 2x to equal -7, an
      // odd number. Consecutive devices therefore always get different words, and a reply carrying
      // the previous device's word cannot pass. The first value is 0x1001*3+7 = 0x300A.
      value = static_cast<std::uint16_t>(value * 3 + 7);
      const auto exchange = [&](const Bytes& request) {
        return overTcp ? exchangeMcTcp(request) : exchangeUdp(sim->ports().mcUdp, request);
      };
      // A write reply carries only the end code, so the strict check is told to expect no word.
      const ReplyCheck written = checkMcReply(exchange(mcWriteRequest(c, value)), false);
      EXPECT_EQ(written.fault, ReplyFault::None) << name;
      // Reading the simulator's memory by simDevice checks that the frame addressed the intended
      // word, not only that the write was accepted.
      EXPECT_EQ(sim->word(c.simDevice), value) << name;

      const Bytes reply = exchange(buildMcReadRequest(c.maker, c.device).value());
      EXPECT_EQ(mcResponseWord(reply), value) << name << ": " << spaced(reply);
      // The lenient mcResponseWord and the strict checkMcReply must agree on the same reply.
      EXPECT_EQ(checkMcReply(reply, true).word, value) << name;
    }
  }
}

TEST_F(FramesAgainstPlcsim, McProbeGetsExactlyItsExpectedReply) {
  ASSERT_EQ(mcTcp.connect(kHost, sim->ports().mcTcp, kTimeout), IoStatus::Ok);
  ASSERT_EQ(mcTcp.write(probeMcRequest()), IoStatus::Ok);
  // Read with readAvailable rather than by announced length, so any trailing bytes arrive too.
  // isProbeMcReply with true and cutToAnnouncedMcLength both look only at the announced part.
  const Received tcpReply = mcTcp.readAvailable(kTimeout);
  EXPECT_TRUE(isProbeMcReply(tcpReply.bytes, true)) << spaced(tcpReply.bytes);
  EXPECT_EQ(cutToAnnouncedMcLength(tcpReply.bytes), probeMcExpectedReply());

  const Bytes udpReply = exchangeUdp(sim->ports().mcUdp, probeMcRequest());
  // Over UDP the datagram must equal the expected reply byte for byte.
  EXPECT_EQ(udpReply, probeMcExpectedReply()) << spaced(udpReply);
  EXPECT_TRUE(isProbeMcReply(udpReply, false));

  // The probe's three trailing bytes do not disturb the next request on the same connection.
  sim->setWord("D1", 42);
  // exchangeMcTcp finds mcTcp already open, so this read goes out on the connection that carried
  // the probe.
  EXPECT_EQ(mcResponseWord(exchangeMcTcp(buildMcReadRequest(McMaker::Mitsubishi, "D1").value())), 42);
}

TEST_F(FramesAgainstPlcsim, FinsUdpProbeWriteAndReadBack) {
  const FinsRoute route{finsNodeFromHost(kHost).value(), 20};
  const Bytes probeReply = exchangeUdp(sim->ports().finsUdp, buildProbeFinsEcho(route));
  EXPECT_TRUE(isProbeFinsEchoReply(probeReply, route)) << spaced(probeReply);

  // Rows 1, 5 and 16 give service IDs 0, 4 and 15 (row minus one). The data text is the word high
  // byte first, so "00FF" is 0xFF. A word "0" with no area letter lands in CIO.
  for (const auto& [row, word, data, value] :
       {std::tuple{1, "0", "0001", 1}, std::tuple{5, "100", "00FF", 0xFF}, std::tuple{16, "65535", "ABCD", 0xABCD}}) {
    const Bytes written = exchangeUdp(sim->ports().finsUdp, buildFinsWriteRequest(FinsTransport::Udp, route, row, word, data).value());
    EXPECT_EQ(checkFinsReply(written, FinsTransport::Udp, finsSidForRow(row).value(), fins::kCommandWrite, false).fault,
              ReplyFault::None) << word;
    EXPECT_EQ(sim->word(std::string("CIO") + word), value) << word;
    const Bytes read = exchangeUdp(sim->ports().finsUdp, buildFinsReadRequest(FinsTransport::Udp, route, row, word).value());
    EXPECT_EQ(finsResponseWord(read, FinsTransport::Udp), value) << word << ": " << spaced(read);
    EXPECT_EQ(finsResponseSid(read, FinsTransport::Udp), row - 1) << word;
  }
  // The simulator logs each request. The last one is the row 16 read, so it shows SID 15 and the
  // route's nodes 1 and 20.
  const auto requests = sim->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().kind, plcsim::RequestKind::FinsRead);
  EXPECT_EQ(requests.back().sid, 15);
  EXPECT_EQ(requests.back().destinationNode, 1);
  EXPECT_EQ(requests.back().sourceNode, 20);
}

// Each Omron area: the word written lands in that area of the PLC and nowhere else, reads back, and
// a write to A0..A447 is refused by the PLC itself.
TEST_F(FramesAgainstPlcsim, FinsAreasWriteAndReadBack) {
  const FinsRoute route{finsNodeFromHost(kHost).value(), 20};
  struct AreaCase {
    const char* word;
    const char* simWord;
  };
  const AreaCase cases[] = {{"100", "CIO100"}, {"D100", "D100"}, {"W100", "WR100"}, {"H100", "H100"}, {"A500", "A500"}};
  std::uint16_t value = 0x0101;
  for (const AreaCase& c : cases) {
    // Values run 0x0202, 0x0303, 0x0404, 0x0505 and 0x0606 in case order, one distinct word per
    // area.
    value = static_cast<std::uint16_t>(value + 0x0101);
    // FINS data text is high byte first, the opposite order to the MC write text built above.
    const std::uint8_t data[] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    const Bytes written = exchangeUdp(
        sim->ports().finsUdp, buildFinsWriteRequest(FinsTransport::Udp, route, 2, c.word, bytesToHex(data)).value());
    // Row 2 maps to service ID 1, which the reply must echo.
    EXPECT_EQ(checkFinsReply(written, FinsTransport::Udp, 1, fins::kCommandWrite, false).fault, ReplyFault::None)
        << c.word;
    EXPECT_EQ(sim->word(c.simWord), value) << c.word;
    const Bytes read = exchangeUdp(sim->ports().finsUdp, buildFinsReadRequest(FinsTransport::Udp, route, 2, c.word).value());
    EXPECT_EQ(checkFinsReply(read, FinsTransport::Udp, 1, fins::kCommandRead, true).word, value) << c.word;
  }
  // Five areas, five different words: no area shares another's memory.
  EXPECT_EQ(sim->word("CIO100"), 0x0202);
  // CIO100 still holds the first case's 0x0202 and H100 the fourth case's 0x0505, so no later
  // area's write reached them.
  EXPECT_EQ(sim->word("H100"), 0x0505);

  const Bytes refused =
      exchangeUdp(sim->ports().finsUdp, buildFinsWriteRequest(FinsTransport::Udp, route, 2, "A447", "FFFF").value());
  const ReplyCheck check = checkFinsReply(refused, FinsTransport::Udp, 1, fins::kCommandWrite, false);
  // checkFinsReply reports the simulator's refusal as ErrorEndCode with the raw end code, and A447
  // keeps 0, while the earlier write to A500 was accepted.
  EXPECT_EQ(check.fault, ReplyFault::ErrorEndCode);
  EXPECT_EQ(check.endCode, 0x2101);
  EXPECT_EQ(sim->word("A447"), 0);
}

TEST_F(FramesAgainstPlcsim, FinsTcpNodeExchangeThenWriteAndReadBack) {
  ASSERT_EQ(finsTcp.connect(kHost, sim->ports().finsTcp, kTimeout), IoStatus::Ok);
  ASSERT_EQ(finsTcp.write(buildFinsNodeAddressRequest()), IoStatus::Ok);
  // The node address reply has a fixed size, so it is read with readExact rather than by an
  // announced length.
  const Received nodeReply = finsTcp.readExact(fins::kNodeReplySize, kTimeout);
  ASSERT_EQ(nodeReply.status, IoStatus::Ok);
  EXPECT_TRUE(isFinsNodeAddressReply(nodeReply.bytes));
  const auto nodes = parseFinsNodeAddressReply(nodeReply.bytes);
  ASSERT_TRUE(nodes);
  // FinsTcpNodes holds the client node first and the server node second.
  EXPECT_EQ(*nodes, (FinsTcpNodes{30, 7}));  // the simulator's first client node and its own node

  // Over TCP the route comes from the exchange: the server's node is the destination and the
  // assigned client node is the source, which the logged request confirms below.
  const FinsRoute route{nodes->serverNode, nodes->clientNode};
  // Row 3 gives service ID 2, which both reply checks expect.
  const ReplyCheck written =
      checkFinsReply(exchangeFinsTcp(buildFinsWriteRequest(FinsTransport::Tcp, route, 3, "200", "1234").value()),
                     FinsTransport::Tcp, 2, fins::kCommandWrite, false);
  EXPECT_EQ(written.fault, ReplyFault::None);
  EXPECT_EQ(sim->word("CIO200"), 0x1234);
  const Bytes read = exchangeFinsTcp(buildFinsReadRequest(FinsTransport::Tcp, route, 3, "200").value());
  EXPECT_EQ(finsResponseWord(read, FinsTransport::Tcp), 0x1234) << spaced(read);
  EXPECT_EQ(checkFinsReply(read, FinsTransport::Tcp, 2, fins::kCommandRead, true).word, 0x1234);

  const auto last = sim->requests().back();
  EXPECT_EQ(last.destinationNode, 7);
  EXPECT_EQ(last.sourceNode, 30);

  // A second connection is given the next node.
  TcpClient second;
  // second is a separate connection, and the simulator hands out client nodes in connection order:
  // 30, then 31.
  ASSERT_EQ(second.connect(kHost, sim->ports().finsTcp, kTimeout), IoStatus::Ok);
  ASSERT_EQ(second.write(buildFinsNodeAddressRequest()), IoStatus::Ok);
  EXPECT_EQ(parseFinsNodeAddressReply(second.readExact(24, kTimeout).bytes), (FinsTcpNodes{31, 7}));
}


// One snapshot of every row, read as the simulator holds it, over both transports of both protocols;
// a simulator without multi-read refuses it with an end code the panel can tell.
TEST_F(FramesAgainstPlcsim, SnapshotReadsEveryRowAsThePlcHoldsIt) {
  // Each pass starts its own simulator, so the fixture's sim is unused here. The second pass sets
  // noMultiRead, and every snapshot must then come back as an error end code with no words.
  for (const bool refusing : {false, true}) {
    plcsim::SimulatorOptions options;
    options.noMultiRead = refusing;
    plcsim::Simulator plc(options);
    plc.start();
    // A separate UdpClient, built with 512 in place of the fixture's 50, receives the
    // whole-snapshot replies.
    UdpClient wideUdp(512, kTimeout);
    const auto udpExchange = [&](std::uint16_t port, const Bytes& request) {
      EXPECT_EQ(wideUdp.send(kHost, port, request), IoStatus::Ok);
      return wideUdp.receive().bytes;
    };
    std::uint16_t value = 7;
    for (const McMaker maker : {McMaker::Mitsubishi, McMaker::Keyence}) {
      std::vector<RowDevice> rows;
      std::vector<std::uint16_t> expected;
      for (const McCase& c : kMcCases) {
        if (c.maker != maker) continue;
        // value*31+1 also never maps a value to itself, so each row gets a word unlike the one
        // before it; the chain carries on from the first maker into the second.
        value = static_cast<std::uint16_t>(value * 31 + 1);
        plc.setWord(c.simDevice, value);
        // Row numbers count from 1 in table order, and the words are expected back in the same
        // order.
        rows.push_back(RowDevice{static_cast<int>(rows.size()) + 1, c.device});
        expected.push_back(value);
      }
      const auto snapshot = SnapshotRead::forMc(maker, rows);
      ASSERT_TRUE(snapshot);
      TcpClient tcp;
      ASSERT_EQ(tcp.connect(kHost, plc.ports().mcTcp, kTimeout), IoStatus::Ok);
      ASSERT_EQ(tcp.write(snapshot->request()), IoStatus::Ok);
      // The same SnapshotRead parses both replies, so the one request it built must be answered
      // identically over TCP and UDP.
      const SnapshotWords overTcp = snapshot->read(readAnnounced(tcp, mcAnnouncedLength, kTimeout).bytes);
      const SnapshotWords overUdp = snapshot->read(udpExchange(plc.ports().mcUdp, snapshot->request()));
      for (const SnapshotWords& got : {overTcp, overUdp}) {
        EXPECT_EQ(got.fault, refusing ? ReplyFault::ErrorEndCode : ReplyFault::None);
        EXPECT_EQ(got.words, refusing ? std::vector<std::uint16_t>{} : expected);
        // The refusal end code is 0xC059 for MC and 0x0401 for FINS below; endCode stays 0 on
        // success.
        EXPECT_EQ(got.endCode, refusing ? 0xC059 : 0);
      }
    }

    // Every area in one request: CIO, DM, W, H, A.
    const std::vector<RowDevice> finsRows = {{1, "0"},  {4, "100"},  {9, "65535"}, {16, "100"},
                                             {2, "D100"}, {3, "W100"}, {5, "H5"},  {6, "A448"}};
    plc.setWord("CIO0", 1);
    plc.setWord("CIO100", 0x1234);
    plc.setWord("CIO65535", 0xFFFF);
    plc.setWord("D100", 0xD100);
    plc.setWord("WR100", 0x0100);
    plc.setWord("H5", 5);
    plc.setWord("A448", 448);
    // Expected words follow finsRows in listed order, not in row-number order, and CIO100,
    // repeated at rows 4 and 16, yields 0x1234 twice.
    const std::vector<std::uint16_t> finsExpected = {1, 0x1234, 0xFFFF, 0x1234, 0xD100, 0x0100, 5, 448};
    const FinsRoute udpRoute{finsNodeFromHost(kHost).value(), 20};
    const auto udpSnapshot = SnapshotRead::forFins(FinsTransport::Udp, udpRoute, 0x21, finsRows);
    ASSERT_TRUE(udpSnapshot);
    const SnapshotWords overUdp = udpSnapshot->read(udpExchange(plc.ports().finsUdp, udpSnapshot->request()));

    TcpClient tcp;
    ASSERT_EQ(tcp.connect(kHost, plc.ports().finsTcp, kTimeout), IoStatus::Ok);
    ASSERT_EQ(tcp.write(buildFinsNodeAddressRequest()), IoStatus::Ok);
    // The TCP snapshot needs the node exchange first, and its route takes the nodes assigned here.
    const auto nodes = parseFinsNodeAddressReply(tcp.readExact(fins::kNodeReplySize, kTimeout).bytes);
    ASSERT_TRUE(nodes);
    const auto tcpSnapshot =
        SnapshotRead::forFins(FinsTransport::Tcp, FinsRoute{nodes->serverNode, nodes->clientNode}, 0x22, finsRows);
    ASSERT_TRUE(tcpSnapshot);
    ASSERT_EQ(tcp.write(tcpSnapshot->request()), IoStatus::Ok);
    const SnapshotWords overTcp = tcpSnapshot->read(readAnnounced(tcp, finsTcpAnnouncedLength, kTimeout).bytes);
    for (const SnapshotWords& got : {overUdp, overTcp}) {
      EXPECT_EQ(got.fault, refusing ? ReplyFault::ErrorEndCode : ReplyFault::None);
      EXPECT_EQ(got.words, refusing ? std::vector<std::uint16_t>{} : finsExpected);
      EXPECT_EQ(got.endCode, refusing ? 0x0401 : 0);
    }
  }
}

}  // namespace
}  // namespace morvek::comm
