/*
 * Checks the FINS frame builders and readers. Read and write requests are built for UDP and for
 * TCP, where TCP puts the same frame behind a 16-byte header whose length field counts everything
 * after its eighth byte. Word addresses with an area letter are parsed into area codes, node
 * numbers are taken from hosts, and the TCP node-address exchange and the echo probe are built and
 * recognised. Replies are checked strictly, and a reply counts as a request's only when the SID,
 * the command and the swapped nodes match. Builders return an empty optional whenever an address,
 * row or data cannot fit their fields.
 */
#include <gtest/gtest.h>

#include "comm/fins_frame.h"
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;
using test::spaced;

constexpr auto kUdp = FinsTransport::Udp;
constexpr auto kTcp = FinsTransport::Tcp;

TEST(FinsRequest, ReadAndWriteFramesOverUdpAndTcp) {
  struct Case {
    const char* name;
    std::optional<Bytes> request;
    const char* expected;
  };
  // The first number is the PLC or server node and the second the panel or client node. A UDP
  // request carries them as destination byte 4 and source byte 7 (0A … 14).
  const FinsRoute udpRoute{10, 20};  // PLC node 10, panel node 20
  const FinsRoute tcpRoute{10, 21};  // server node 10, client node 21
  // A row becomes SID row−1 (row 3 → 02, row 16 → 0F). The word is big-endian (100 → 00 64, 1000 →
  // 03 E8), and leading zeros are accepted. The TCP length field is the frame size minus 8: 0x1A =
  // 34 − 8 and 0x1C = 36 − 8.
  const Case cases[] = {
      {"row 3 word 100 UDP", buildFinsReadRequest(kUdp, udpRoute, 3, "100"),
       "80 00 02 00 0A 00 00 14 00 02 01 01 B0 00 64 00 00 01"},
      {"row 3 word 100 TCP", buildFinsReadRequest(kTcp, tcpRoute, 3, "100"),
       "46 49 4E 53 00 00 00 1A 00 00 00 02 00 00 00 00 80 00 02 00 0A 00 00 15 00 02 01 01 B0 00 64 00 00 01"},
      {"write 00FF to word 5 row 1 UDP", buildFinsWriteRequest(kUdp, FinsRoute{1, 10}, 1, "5", "00FF"),
       "80 00 02 00 01 00 00 0A 00 00 01 02 B0 00 05 00 00 01 00 FF"},
      {"write 1234 to word 1000 row 16 TCP", buildFinsWriteRequest(kTcp, tcpRoute, 16, "1000", "1234"),
       "46 49 4E 53 00 00 00 1C 00 00 00 02 00 00 00 00 80 00 02 00 0A 00 00 15 00 0F 01 02 B0 03 E8 00 00 01 12 34"},
      {"word 0", buildFinsReadRequest(kUdp, udpRoute, 1, "0"), "80 00 02 00 0A 00 00 14 00 00 01 01 B0 00 00 00 00 01"},
      {"word 65535", buildFinsReadRequest(kUdp, udpRoute, 1, "65535"),
       "80 00 02 00 0A 00 00 14 00 00 01 01 B0 FF FF 00 00 01"},
      {"word 1000, leading zeros", buildFinsReadRequest(kUdp, udpRoute, 2, "01000"),
       "80 00 02 00 0A 00 00 14 00 01 01 01 B0 03 E8 00 00 01"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.request) << c.name;
    EXPECT_EQ(*c.request, hex(c.expected)) << c.name << ": " << spaced(*c.request);
  }
  // The UDP read frame is 18 bytes, TCP adds 16 to make 34, and a write adds two data bytes to
  // make 36. The route does not affect the size.
  EXPECT_EQ(buildFinsReadRequest(kUdp, udpRoute, 1, "1")->size(), fins::kReadFrameSize);
  EXPECT_EQ(buildFinsReadRequest(kTcp, udpRoute, 1, "1")->size(), 34U);
  EXPECT_EQ(buildFinsWriteRequest(kTcp, udpRoute, 1, "1", "0000")->size(), 36U);
}

// Each Omron area: the read and write frame with its memory area code, and the word of the reply.
TEST(FinsRequest, EachAreaByItsLetter) {
  struct Case {
    const char* word;
    const char* bytes12to17;  // area, address, bit, items
    FinsWord parsed;
  };
  // No letter means area B0, D gives 82, W B1, H B2 and A B3. The rest is a decimal address sent
  // big-endian (A448 → 01 C0, H0511 → 511 → 01 FF).
  const Case cases[] = {
      {"100", "B0 00 64 00 00 01", {0xB0, 100}},   {"D100", "82 00 64 00 00 01", {0x82, 100}},
      {"W10", "B1 00 0A 00 00 01", {0xB1, 10}},    {"H5", "B2 00 05 00 00 01", {0xB2, 5}},
      {"A448", "B3 01 C0 00 00 01", {0xB3, 448}},  {"D32767", "82 7F FF 00 00 01", {0x82, 32767}},
      {"A0", "B3 00 00 00 00 01", {0xB3, 0}},      {"H0511", "B2 01 FF 00 00 01", {0xB2, 511}},
  };
  const FinsRoute route{10, 20};
  for (const Case& c : cases) {
    EXPECT_EQ(parseFinsWord(c.word), c.parsed) << c.word;
    EXPECT_EQ(buildFinsReadRequest(kUdp, route, 3, c.word).value(),
              hex(std::string("80 00 02 00 0A 00 00 14 00 02 01 01 ") + c.bytes12to17))
        << c.word;
    EXPECT_EQ(buildFinsWriteRequest(kUdp, route, 3, c.word, "1234").value(),
              hex(std::string("80 00 02 00 0A 00 00 14 00 02 01 02 ") + c.bytes12to17 + " 12 34"))
        << c.word;
  }
  // The reply carries no area: its word is read as for CIO.
  EXPECT_EQ(checkFinsReply(hex("C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 D1 00"), kUdp, 2, fins::kCommandRead, true)
                .word,
            0xD100);
  // A0..A447 are the PLC's own; A448 on may be written.
  EXPECT_TRUE(isFinsReadOnlyWord(*parseFinsWord("A0")));
  // The boundary is exactly between A447 and A448, and other areas are never read-only.
  EXPECT_TRUE(isFinsReadOnlyWord(*parseFinsWord("A447")));
  EXPECT_FALSE(isFinsReadOnlyWord(*parseFinsWord("A448")));
  EXPECT_FALSE(isFinsReadOnlyWord(*parseFinsWord("D10")));
  EXPECT_FALSE(isFinsReadOnlyWord(*parseFinsWord("10")));
}

TEST(FinsRequest, NoFrameForAddressesRowsOrDataTheFieldsCannotCarry) {
  const FinsRoute route{1, 2};
  // Rejected are addresses above 65535 in any area, empty text, a sign, spaces, decimals, a letter
  // alone, unknown or lowercase letters, two-letter prefixes and hex digits after a letter.
  for (const char* word : {"65536", "100000", "", "12A", "-1", " 1", "1.5", "D", "X10", "d100", "DM100", "D65536",
                           "E5", "W1A"}) {
    EXPECT_FALSE(buildFinsReadRequest(kUdp, route, 1, word)) << "word '" << word << "'";
    EXPECT_FALSE(buildFinsWriteRequest(kTcp, route, 1, word, "0000")) << "word '" << word << "'";
  }
  // Only rows 1 to 16 give a frame, matching SIDs 00 to 0F.
  for (const int row : {0, 17, -1}) {
    EXPECT_FALSE(buildFinsReadRequest(kUdp, route, row, "1")) << "row " << row;
  }
  // Data must be exactly four hex digits: three, five, non-hex or empty all give no frame.
  for (const char* data : {"0FF", "00FFF", "GG00", ""}) {
    EXPECT_FALSE(buildFinsWriteRequest(kUdp, route, 1, "1", data)) << "data '" << data << "'";
  }
}

TEST(FinsNodes, NodeFromTheHostsLastOctet) {
  struct Case {
    const char* host;
    std::optional<std::uint8_t> node;
  };
  // The last dotted part is read as decimal and kept to its low eight bits (300 − 256 = 44). A
  // leading zero is not octal (010 → 10). Names, a trailing dot, a non-digit and IPv6 give
  // nothing.
  const Case cases[] = {
      {"192.168.250.1", 1},  {"192.168.3.39", 39},   {"10.0.0.255", 255}, {"127.0.0.1", 1},
      {"10.0.0.300", 44},    // kept as its low eight bits
      {"10.0.0.010", 10},    {"localhost", std::nullopt}, {"192.168.0.", std::nullopt},
      {"", std::nullopt},    {"1.2.3.x", std::nullopt},   {"::1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(finsNodeFromHost(c.host), c.node) << "host '" << c.host << "'";
  }
  EXPECT_EQ(finsNodeNumber("20"), 20);
  EXPECT_EQ(finsNodeNumber("99999999999999999999"), 255);  // 10^20 - 1 is 255 modulo 256: no overflow
  // Empty text gives no node rather than 0.
  EXPECT_FALSE(finsNodeNumber(""));
}

TEST(FinsNodeAddressExchange, RequestBytesAndReplyNodes) {
  // The request is 20 bytes with length field 0x0C (20 − 8) and command 0.
  EXPECT_EQ(spaced(buildFinsNodeAddressRequest()), "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00");

  // The reply has command 1 and holds the client node at byte 19 (0x15) and the server node at
  // byte 23 (0x0A). Twenty-three bytes is one short.
  const Bytes reply = hex("46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A");
  EXPECT_EQ(parseFinsNodeAddressReply(reply), (FinsTcpNodes{0x15, 0x0A}));
  EXPECT_TRUE(isFinsNodeAddressReply(reply));
  EXPECT_FALSE(parseFinsNodeAddressReply(ByteView(reply).first(23)));
  EXPECT_FALSE(isFinsNodeAddressReply(ByteView(reply).first(23)));

  // isFinsNodeAddressReply also needs a zero error code, while parseFinsNodeAddressReply reads
  // only the node bytes.
  Bytes refused = reply;  // error code 00000021: the node is in use
  refused[15] = 0x21;
  EXPECT_FALSE(isFinsNodeAddressReply(refused));
  EXPECT_TRUE(parseFinsNodeAddressReply(refused));  // the plain reading looks at bytes 19 and 23 only

  // Twenty-four bytes that are not a complete node address reply.
  const struct {
    const char* name;
    const char* bytes;
  } others[] = {
      {"an HTTP answer", "48 54 54 50 2F 31 2E 31 20 34 30 30 20 42 61 64 20 52 65 71 75 65 73 74"},
      {"an MC error reply", "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00 00 00 00 00"},
      {"a FINS frame instead", "46 49 4E 53 00 00 00 10 00 00 00 02 00 00 00 00 00 00 00 15 00 00 00 0A"},
      {"a FINS/TCP error", "46 49 4E 53 00 00 00 10 00 00 00 03 00 00 00 01 00 00 00 15 00 00 00 0A"},
      {"more announced than came", "46 49 4E 53 00 00 00 20 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A"},
      {"less announced than a reply", "46 49 4E 53 00 00 00 08 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A"},
  };
  for (const auto& other : others) EXPECT_FALSE(isFinsNodeAddressReply(hex(other.bytes))) << other.name;
}

TEST(FinsProbe, EchoRequestAndTheOnlyReplyThatPasses) {
  const FinsRoute route{1, 10};
  // Command 08 01 with test data that the reply must echo back after end code 00 00, with C0 first
  // and the nodes swapped.
  EXPECT_EQ(spaced(buildProbeFinsEcho(route)), "80 00 02 00 01 00 00 0A 00 00 08 01 B0 00 00 00 01");
  const Bytes expected = hex("C0 00 02 00 0A 00 00 01 00 00 08 01 00 00 B0 00 00 00 01");
  EXPECT_EQ(probeFinsEchoExpectedReply(route), expected);

  // The reply must match byte for byte: one extra byte, one fewer, a nonzero end code, unswapped
  // nodes, the request itself or no bytes all fail.
  Bytes longer = expected;
  longer.push_back(0x00);
  Bytes errorCode = expected;
  errorCode[13] = 0x01;
  const Bytes notSwapped = hex("C0 00 02 00 01 00 00 0A 00 00 08 01 00 00 B0 00 00 00 01");
  EXPECT_TRUE(isProbeFinsEchoReply(expected, route));
  EXPECT_FALSE(isProbeFinsEchoReply(longer, route));
  EXPECT_FALSE(isProbeFinsEchoReply(ByteView(expected).first(18), route));
  EXPECT_FALSE(isProbeFinsEchoReply(errorCode, route));
  EXPECT_FALSE(isProbeFinsEchoReply(notSwapped, route));
  EXPECT_FALSE(isProbeFinsEchoReply(buildProbeFinsEcho(route), route));
  EXPECT_FALSE(isProbeFinsEchoReply(Bytes{}, route));
}

TEST(FinsReply, WordEndCodeAndSidAtTheTransportsOffsets) {
  // On UDP the SID is at byte 9, the end code at 12–13 and the word at 14–15. TCP shifts each by
  // 16, so its word is at 30. 0x3039 is 12345.
  const Bytes udp = hex("C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 30 39");
  const Bytes tcp = hex("46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A 00 05 01 01 11 03 AB CD");
  EXPECT_EQ(finsResponseWord(udp, kUdp), 12345);
  EXPECT_EQ(finsEndCode(udp, kUdp), 0x0000);
  EXPECT_EQ(finsResponseSid(udp, kUdp), 0x02);
  EXPECT_EQ(finsResponseWord(tcp, kTcp), 0xABCD);
  EXPECT_EQ(finsEndCode(tcp, kTcp), 0x1103);
  EXPECT_EQ(finsResponseSid(tcp, kTcp), 0x05);
  // The announced length is the length field plus its 8 leading bytes: 0x18 + 8 = 32.
  EXPECT_EQ(finsTcpAnnouncedLength(tcp), 32U);
  EXPECT_FALSE(finsResponseWord(ByteView(udp).first(15), kUdp));
  EXPECT_FALSE(finsResponseWord(udp, kTcp));  // a UDP-sized reply has no word at offset 30
  // Seven bytes stop inside the four-byte length field, so no length is read.
  EXPECT_FALSE(finsTcpAnnouncedLength(hex("46 49 4E 53 00 00 00")));
}

TEST(FinsReply, StrictCheckTellsValueFromFaults) {
  struct Case {
    const char* name;
    FinsTransport transport;
    const char* reply;
    std::uint8_t sid;
    std::uint16_t command;
    bool expectWord;
    ReplyFault fault;
    std::optional<std::uint16_t> word;
  };
  constexpr std::uint16_t R = fins::kCommandRead;
  constexpr std::uint16_t W = fins::kCommandWrite;
  // End code 0040 still yields the word. A wrong SID, or a write answering a read, is
  // OtherRequest, and a request frame is NotAReply. Missing data, or TCP announcing 32 bytes where
  // 24 came, is Incomplete. TCP with wrong magic, a node reply, or a length too small for its
  // header is NotAReply, and command 3 is ErrorEndCode.
  const Case cases[] = {
      {"UDP read", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 30 39", 2, R, true, ReplyFault::None, 12345},
      {"UDP write", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 02 00 00", 2, W, false, ReplyFault::None, std::nullopt},
      {"non-fatal PLC error flag", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 01 00 40 30 39", 2, R, true,
       ReplyFault::None, 12345},
      {"error end code", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 01 11 03", 2, R, true, ReplyFault::ErrorEndCode,
       std::nullopt},
      {"other SID", kUdp, "C0 00 02 00 14 00 00 0A 00 03 01 01 00 00 30 39", 2, R, true, ReplyFault::OtherRequest,
       std::nullopt},
      {"other command", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 02 00 00", 2, R, true, ReplyFault::OtherRequest,
       std::nullopt},
      {"request echoed", kUdp, "80 00 02 00 0A 00 00 14 00 02 01 01 B0 00 64 00 00 01", 2, R, true,
       ReplyFault::NotAReply, std::nullopt},
      {"no data word", kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 30", 2, R, true, ReplyFault::Incomplete,
       std::nullopt},
      {"header only", kUdp, "C0 00 02 00 14 00 00 0A", 2, R, true, ReplyFault::Incomplete, std::nullopt},
      {"TCP read", kTcp,
       "46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A 00 05 01 01 00 00 AB CD", 5, R, true,
       ReplyFault::None, 0xABCD},
      {"TCP second segment missing", kTcp,
       "46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A", 5, R, true,
       ReplyFault::Incomplete, std::nullopt},
      {"TCP wrong magic", kTcp,
       "46 49 4E 54 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A 00 05 01 01 00 00 AB CD", 5, R, true,
       ReplyFault::NotAReply, std::nullopt},
      {"TCP error notification", kTcp, "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 03", 5, R, true,
       ReplyFault::ErrorEndCode, std::nullopt},
      {"TCP node reply instead", kTcp,
       "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A", 5, R, true,
       ReplyFault::NotAReply, std::nullopt},
      {"TCP length too small for its header", kTcp, "46 49 4E 53 00 00 00 04 00 00 00 02 00 00 00 00", 5, R, true,
       ReplyFault::NotAReply, std::nullopt},
  };
  for (const Case& c : cases) {
    const ReplyCheck check = checkFinsReply(hex(c.reply), c.transport, c.sid, c.command, c.expectWord);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.word, c.word) << c.name;
  }
}

// A reply is the request's only when it carries the request's SID and command with the two nodes
// swapped: a reply from another node, or meant for another panel, is not believed.
TEST(FinsReply, MatchesOnlyTheRequestsSidAndSwappedNodes) {
  const FinsRoute route{10, 20};  // PLC node 10 (0A), panel node 20 (14)
  const Bytes udpRead = *buildFinsReadRequest(kUdp, route, 3, "100");
  // Row 6 gives SID 05, which the TCP replies below echo.
  const Bytes tcpRead = *buildFinsReadRequest(kTcp, FinsRoute{10, 21}, 6, "100");
  struct Case {
    const char* name;
    const Bytes& request;
    FinsTransport transport;
    const char* reply;
    ReplyFault fault;
  };
  const Case cases[] = {
      {"the reply", udpRead, kUdp, "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 30 39", ReplyFault::None},
      {"from another node", udpRead, kUdp, "C0 00 02 00 14 00 00 0B 00 02 01 01 00 00 30 39",
       ReplyFault::OtherRequest},
      {"to another panel", udpRead, kUdp, "C0 00 02 00 15 00 00 0A 00 02 01 01 00 00 30 39",
       ReplyFault::OtherRequest},
      {"the previous row's", udpRead, kUdp, "C0 00 02 00 14 00 00 0A 00 01 01 01 00 00 30 39",
       ReplyFault::OtherRequest},
      {"TCP reply", tcpRead, kTcp,
       "46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A 00 05 01 01 00 00 AB CD",
       ReplyFault::None},
      {"TCP from another node", tcpRead, kTcp,
       "46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0C 00 05 01 01 00 00 AB CD",
       ReplyFault::OtherRequest},
      {"too short for the nodes", udpRead, kUdp, "C0 00 02 00 14", ReplyFault::Incomplete},
  };
  for (const Case& c : cases) {
    // The SID, command and nodes are taken from the request bytes themselves. A word is present
    // exactly when there is no fault, and finsReplyMatchesRequest must agree, giving true only for
    // the case without a fault.
    const ReplyCheck check = checkFinsReplyTo(c.request, hex(c.reply), c.transport, true);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.word.has_value(), c.fault == ReplyFault::None) << c.name;
    EXPECT_EQ(finsReplyMatchesRequest(c.request, hex(c.reply), c.transport), c.fault == ReplyFault::None) << c.name;
  }
}

}  // namespace
}  // namespace morvek::comm
