/*
 * Tests handleRequest by writing requests as spaced hex, sending them through a fixture that holds
 * device memory, a FINS node pool and a FINS/TCP session, and comparing the spaced hex reply, or
 * "(none)", with the expected bytes. The fixture's state lasts through a whole test, so a table's
 * write cases change memory and its node exchanges advance the pool for the rows after them. Other
 * cases switch fields on the context (errorEndCode, forcedEndCode, refusedNodeError, multiRead)
 * and check replies, records and memory. The last tests check FinsNodePool's assignment order and
 * how StreamFramer cuts MC and FINS/TCP messages from chunked streams with junk in them.
 */
#include <gtest/gtest.h>

#include "comm/test_hex.h"
#include "plcsim/request_handler.h"

namespace morvek::plcsim {
namespace {

using test::hex;
using test::spaced;

class RequestHandlerTest : public ::testing::Test {
 protected:
  // Parses the hex text and runs it through the fixture's shared context, so memory and session
  // changes carry over to later calls.
  Handled handle(Protocol protocol, const char* request) { return handleRequest(protocol, hex(request), context); }
  std::string reply(Protocol protocol, const char* request) {
    const Handled handled = handle(protocol, request);
    // "(none)" stands in for no reply, so a table row can expect silence with a plain string
    // compare.
    return handled.reply ? spaced(*handled.reply) : "(none)";
  }

  DeviceMemory memory;
  FinsNodePool nodes{1, 10};
  FinsTcpSession session;
  // Declared after the three members it is built from, so they are constructed before it.
  HandlerContext context{memory, nodes, session};
};

struct Exchange {
  const char* name;
  const char* request;
  const char* reply;  // "(none)" for no answer
};

TEST_F(RequestHandlerTest, McReadWriteAndErrorReplies) {
  // Memory holds 0x3039 in D100, and the MC read reply carries it as "39 30", low byte first; W10
  // and W11 come back the same way as "02 01 04 03".
  memory.set("D100", 0x3039);
  memory.set("W10", 0x0102);
  memory.set("W11", 0x0304);
  const Exchange cases[] = {
      {"connection probe", "50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00 00 01 00",
       "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00"},
      {"read D100", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 01 00",
       "D0 00 00 FF FF 03 00 04 00 00 00 39 30"},
      {"read two words W10", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 10 00 00 B4 02 00",
       "D0 00 00 FF FF 03 00 06 00 00 00 02 01 04 03"},
      {"route echoed", "50 00 01 02 FF 03 04 0C 00 10 00 01 04 00 00 64 00 00 A8 01 00",
       "D0 00 01 02 FF 03 04 04 00 00 00 39 30"},
      {"write D10", "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 0A 00 00 A8 01 00 34 12",
       "D0 00 00 FF FF 03 00 02 00 00 00"},
      {"bit units", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 01 00 64 00 00 A8 01 00",
       "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 01 04 01 00"},
      {"index register Z, not served", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 CC 01 00",
       "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 01 04 00 00"},
      {"no points", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 00 00",
       "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00"},
      {"961 points", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 C1 03",
       "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00"},
      {"past D16777215", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 FF FF FF A8 02 00",
       "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 01 04 00 00"},
      {"read with data", "50 00 00 FF FF 03 00 0E 00 00 00 01 04 00 00 64 00 00 A8 01 00 00 00",
       "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 01 04 00 00"},
      {"write missing a byte", "50 00 00 FF FF 03 00 0D 00 00 00 01 14 00 00 0A 00 00 A8 01 00 34",
       "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 01 14 00 00"},
      {"datagram shorter than announced", "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00",
       "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 01 04 00 00"},
      {"wrong subheader", "54 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 01 00", "(none)"},
      {"no command", "50 00 00 FF FF 03 00 04 00 00 00 01 04", "(none)"},
      {"nothing", "", "(none)"},
  };
  // Rows run in order on the same memory, so the write to D10 is checked after the loop.
  for (const Exchange& c : cases) {
    EXPECT_EQ(reply(Protocol::McUdp, c.request), c.reply) << c.name;
  }
  // The "write D10" row carried "34 12", which stored the word 0x1234.
  EXPECT_EQ(memory.get("D10"), 0x1234);
}

// In the length field, 0x10 is 16 bytes after the nine-byte header: command, subcommand,
// three-byte head, device code, point count and two data words.
TEST_F(RequestHandlerTest, McWriteRecordsWhatWasAskedAndMultiPointWritesLand) {
  const Handled handled =
      handle(Protocol::McTcp, "50 00 00 FF FF 03 00 10 00 00 00 01 14 00 00 A0 01 00 9C 02 00 01 00 02 80");
  ASSERT_TRUE(handled.record);
  const RequestRecord& record = *handled.record;
  EXPECT_EQ(record.protocol, Protocol::McTcp);
  EXPECT_EQ(record.kind, RequestKind::McWrite);
  EXPECT_EQ(record.command, 0x1401);
  EXPECT_EQ(record.area, 0x9C);
  EXPECT_EQ(record.head, 0x1A0U);
  EXPECT_EQ(record.points, 2);
  EXPECT_EQ(record.data, (std::vector<std::uint16_t>{0x0001, 0x8002}));
  EXPECT_EQ(memory.get("X1A0"), 0x0001);
  // X is addressed in bits, so the second word of the write lands 16 bits on: 0x1A0 + 0x10 =
  // 0x1B0.
  EXPECT_EQ(memory.get("X1B0"), 0x8002);
}

TEST_F(RequestHandlerTest, FinsReadWriteEchoAndErrorReplies) {
  // FINS carries words high byte first, so CIO100's 0x1234 comes back as "12 34", unlike MC.
  memory.set("CIO100", 0x1234);
  const Exchange cases[] = {
      {"read CIO100 row 4", "80 00 02 00 01 00 00 0A 00 03 01 01 B0 00 64 00 00 01",
       "C0 00 02 00 0A 00 00 01 00 03 01 01 00 00 12 34"},
      {"write 00FF to CIO5", "80 00 02 00 01 00 00 0A 00 00 01 02 B0 00 05 00 00 01 00 FF",
       "C0 00 02 00 0A 00 00 01 00 00 01 02 00 00"},
      {"echo probe", "80 00 02 00 01 00 00 0A 00 00 08 01 B0 00 00 00 01",
       "C0 00 02 00 0A 00 00 01 00 00 08 01 00 00 B0 00 00 00 01"},
      {"networks and units swapped", "80 00 02 05 01 06 07 0A 08 09 01 01 B0 00 64 00 00 01",
       "C0 00 02 07 0A 08 05 01 06 09 01 01 00 00 12 34"},
      {"EM area, not served", "80 00 02 00 01 00 00 0A 00 00 01 01 A0 00 64 00 00 01",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 11 01"},
      {"unknown command", "80 00 02 00 01 00 00 0A 00 00 05 01", "C0 00 02 00 0A 00 00 01 00 00 05 01 04 01"},
      {"read too short", "80 00 02 00 01 00 00 0A 00 00 01 01 B0 00 64 00 00",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 10 02"},
      {"read too long", "80 00 02 00 01 00 00 0A 00 00 01 01 B0 00 64 00 00 01 00",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 10 01"},
      {"write data missing", "80 00 02 00 01 00 00 0A 00 00 01 02 B0 00 05 00 00 02 00 FF",
       "C0 00 02 00 0A 00 00 01 00 00 01 02 10 03"},
      {"bit address", "80 00 02 00 01 00 00 0A 00 00 01 01 B0 00 64 01 00 01",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 11 03"},
      {"no items", "80 00 02 00 01 00 00 0A 00 00 01 01 B0 00 64 00 00 00",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 11 04"},
      {"past word FFFF", "80 00 02 00 01 00 00 0A 00 00 01 01 B0 FF FF 00 00 02",
       "C0 00 02 00 0A 00 00 01 00 00 01 01 11 03"},
      {"a response", "C0 00 02 00 0A 00 00 01 00 03 01 01 00 00 12 34", "(none)"},
      {"no response wanted", "81 00 02 00 01 00 00 0A 00 00 01 02 B0 00 06 00 00 01 AB CD", "(none)"},
      {"no command code", "80 00 02 00 01 00 00 0A 00 00 01", "(none)"},
  };
  // The "no response wanted" row has 0x81 in its first byte; it gets no reply, but its write to
  // CIO6 still takes effect, which the checks below confirm.
  for (const Exchange& c : cases) {
    EXPECT_EQ(reply(Protocol::FinsUdp, c.request), c.reply) << c.name;
  }
  EXPECT_EQ(memory.get("CIO5"), 0x00FF);
  EXPECT_EQ(memory.get("CIO6"), 0xABCD);  // carried out though not answered

  // Service ID 0x0C sits at byte 9; the record takes the destination node 1 from byte 5 and the
  // source node 10 from byte 8.
  const Handled read = handle(Protocol::FinsUdp, "80 00 02 00 01 00 00 0A 00 0C 01 01 B0 00 64 00 00 01");
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->kind, RequestKind::FinsRead);
  EXPECT_EQ(read.record->sid, 0x0C);
  EXPECT_EQ(read.record->destinationNode, 1);
  EXPECT_EQ(read.record->sourceNode, 10);
  EXPECT_EQ(read.record->area, 0xB0);
  EXPECT_EQ(read.record->head, 100U);
}

// The rows share one session and one pool, so the first two anonymous exchanges get nodes 0x0A and
// 0x0B in turn, and the third names 0x22 itself.
TEST_F(RequestHandlerTest, FinsTcpNodeExchangeAndFrames) {
  memory.set("CIO100", 0x1234);
  // In the "read CIO100" row, the FINS/TCP length 0x1A is 26: eight header bytes after the length
  // field plus the 18-byte FINS frame; its reply's 0x18 is eight plus 16.
  const Exchange cases[] = {
      {"node exchange assigns", "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00",
       "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 0A 00 00 00 01"},
      {"next client gets the next node", "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00",
       "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 0B 00 00 00 01"},
      {"client names its node", "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 22",
       "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 22 00 00 00 01"},
      {"read CIO100",
       "46 49 4E 53 00 00 00 1A 00 00 00 02 00 00 00 00 80 00 02 00 01 00 00 0A 00 02 01 01 B0 00 64 00 00 01",
       "46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 0A 00 00 01 00 02 01 01 00 00 12 34"},
      {"unsupported command", "46 49 4E 53 00 00 00 08 00 00 00 07 00 00 00 00",
       "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 03"},
      {"node exchange without a node", "46 49 4E 53 00 00 00 08 00 00 00 00 00 00 00 00",
       "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 02"},
      {"not FINS", "46 49 4E 54 00 00 00 08 00 00 00 02 00 00 00 00", "(none)"},
  };
  // An unsupported FINS/TCP command (7) and a node exchange too short to carry a node are both
  // answered with command 3 and an error code (3 and 2 here).
  for (const Exchange& c : cases) {
    EXPECT_EQ(reply(Protocol::FinsTcp, c.request), c.reply) << c.name;
  }
  // The last node exchange, which named 0x22, is the one the session keeps.
  EXPECT_EQ(session.clientNode, 0x22);
}

TEST_F(RequestHandlerTest, ErrorEndCodeFaultAnswersWellFormedErrorsAndChangesNothing) {
  // With the fault on, both writes get error replies and memory is left as it was.
  context.errorEndCode = true;
  memory.set("D10", 1);
  EXPECT_EQ(reply(Protocol::McTcp, "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 0A 00 00 A8 01 00 34 12"),
            "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 14 00 00");
  EXPECT_EQ(reply(Protocol::FinsUdp, "80 00 02 00 01 00 00 0A 00 00 01 02 B0 00 05 00 00 01 00 FF"),
            "C0 00 02 00 0A 00 00 01 00 00 01 02 11 03");
  EXPECT_EQ(memory.get("D10"), 1);
  EXPECT_EQ(memory.get("CIO5"), 0);
  // The node address exchange still works, so a client can get as far as its first frame.
  EXPECT_EQ(reply(Protocol::FinsTcp, "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00"),
            "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 0A 00 00 00 01");
}

TEST_F(RequestHandlerTest, ChosenEndCodeAnswersProbesReadsAndWritesAlike) {
  // The forced code shows as "31 40" in MC replies (low byte first) and as "40 31" in FINS
  // replies, in place of each reply's data, whatever the command.
  context.forcedEndCode = 0x4031;
  memory.set("D10", 1);
  const std::pair<Protocol, Exchange> cases[] = {
      {Protocol::McTcp,
       {"MC connection probe", "50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00 00 01 00",
        "D0 00 00 FF FF 03 00 0B 00 31 40 00 FF FF 03 00 06 19 00 00"}},
      {Protocol::McUdp,
       {"MC write", "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 0A 00 00 A8 01 00 34 12",
        "D0 00 00 FF FF 03 00 0B 00 31 40 00 FF FF 03 00 01 14 00 00"}},
      {Protocol::McTcp,
       {"MC random read", "50 00 00 FF FF 03 00 0C 00 00 00 03 04 00 00 01 00 0A 00 00 A8",
        "D0 00 00 FF FF 03 00 0B 00 31 40 00 FF FF 03 00 03 04 00 00"}},
      {Protocol::FinsUdp,
       {"FINS echo probe", "80 00 02 00 01 00 00 0A 00 00 08 01 B0 00 00 00 01",
        "C0 00 02 00 0A 00 00 01 00 00 08 01 40 31"}},
      {Protocol::FinsTcp,
       {"FINS/TCP write",
        "46 49 4E 53 00 00 00 1C 00 00 00 02 00 00 00 00 80 00 02 00 01 00 00 0A 00 02 01 02 B0 00 05 00 00 01 00 FF",
        "46 49 4E 53 00 00 00 16 00 00 00 02 00 00 00 00 C0 00 02 00 0A 00 00 01 00 02 01 02 40 31"}},
  };
  // Each row names its protocol, so MC over TCP and UDP, FINS over UDP and FINS/TCP all go through
  // one context.
  for (const auto& [protocol, c] : cases) EXPECT_EQ(reply(protocol, c.request), c.reply) << c.name;
  EXPECT_EQ(memory.get("D10"), 1);
  EXPECT_EQ(memory.get("CIO5"), 0);
}

TEST_F(RequestHandlerTest, RefusedNodeExchangeIsAnErrorNotification) {
  // Instead of assigning a node, the exchange is answered with command 3 and code 0x21.
  context.refusedNodeError = 0x21;
  EXPECT_EQ(reply(Protocol::FinsTcp, "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00"),
            "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 21");
  // No node is stored when the exchange is refused.
  EXPECT_FALSE(session.clientNode);
}

TEST_F(RequestHandlerTest, McRandomReadAnyMixOfDevicesAndItsErrors) {
  memory.set("D100", 0x3039);
  memory.set("X1A0", 0x0005);
  memory.set("W1F", 0xFFFF);
  memory.set("D200", 0x1111);
  memory.set("D201", 0x2222);
  // After the command "03 04", "03 00" asks for three word points and no double words; each point
  // is three address bytes and one device code.
  const std::string threePoints =
      "50 00 00 FF FF 03 00 14 00 00 00 03 04 00 00 03 00 64 00 00 A8 A0 01 00 9C 1F 00 00 B4";
  // In the second row, "01 01" asks for one word (D100) and one double word (D200), which is read
  // from D200 and D201 and sent as "11 11 22 22". Point counts of 0 and 193 (0xC1) are both
  // rejected.
  const Exchange cases[] = {
      {"D100, X1A0, W1F", threePoints.c_str(), "D0 00 00 FF FF 03 00 08 00 00 00 39 30 05 00 FF FF"},
      {"a word and a double word",
       "50 00 00 FF FF 03 00 10 00 00 00 03 04 00 00 01 01 64 00 00 A8 C8 00 00 A8",
       "D0 00 00 FF FF 03 00 08 00 00 00 39 30 11 11 22 22"},
      {"no points", "50 00 00 FF FF 03 00 08 00 00 00 03 04 00 00 00 00",
       "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 03 04 00 00"},
      {"193 points", "50 00 00 FF FF 03 00 08 00 00 00 03 04 00 00 C1 00",
       "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 03 04 00 00"},
      {"a point missing", "50 00 00 FF FF 03 00 0C 00 00 00 03 04 00 00 02 00 64 00 00 A8",
       "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 03 04 00 00"},
      {"index register Z, not served", "50 00 00 FF FF 03 00 0C 00 00 00 03 04 00 00 01 00 64 00 00 CC",
       "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 03 04 00 00"},
      {"X word past the field", "50 00 00 FF FF 03 00 0C 00 00 00 03 04 00 00 01 00 F8 FF FF 9C",
       "D0 00 00 FF FF 03 00 0B 00 56 C0 00 FF FF 03 00 03 04 00 00"},
      {"bit units", "50 00 00 FF FF 03 00 0C 00 00 00 03 04 01 00 01 00 64 00 00 A8",
       "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 03 04 01 00"},
  };
  for (const Exchange& c : cases) {
    EXPECT_EQ(reply(Protocol::McUdp, c.request), c.reply) << c.name;
  }
  const Handled read = handle(Protocol::McTcp, threePoints.c_str());
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->kind, RequestKind::McRandomRead);
  EXPECT_EQ(read.record->items, (std::vector<ReadItem>{{0xA8, 100}, {0x9C, 0x1A0}, {0xB4, 0x1F}}));

  // With multiple reads turned off, the same request is refused.
  context.multiRead = false;
  EXPECT_EQ(reply(Protocol::McTcp, threePoints.c_str()), "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 03 04 00 00");
}

TEST_F(RequestHandlerTest, FinsMultipleReadOfCioWordsAndItsErrors) {
  memory.set("CIO100", 0x3039);
  memory.set("CIO0", 1);
  memory.set("CIO65535", 0xFFFF);
  // Each item is an area byte, a two-byte word address and a bit byte; a reply item is the area
  // byte followed by the word, high byte first.
  const std::string threeItems = "80 00 02 00 0A 00 00 14 00 10 01 04 B0 00 64 00 B0 00 00 00 B0 FF FF 00";
  std::string tooMany = "80 00 02 00 0A 00 00 14 00 10 01 04";
  // The 12-byte header and command followed by 168 four-byte items; this count gets the "10 01"
  // end code.
  for (int i = 0; i < 168; ++i) tooMany += " B0 00 01 00";
  const Exchange cases[] = {
      {"CIO100, CIO0, CIO65535", threeItems.c_str(),
       "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00 01 B0 FF FF"},
      {"no items", "80 00 02 00 0A 00 00 14 00 10 01 04", "C0 00 02 00 14 00 00 0A 00 10 01 04 10 02"},
      {"an item cut short", "80 00 02 00 0A 00 00 14 00 10 01 04 B0 00 64", "C0 00 02 00 14 00 00 0A 00 10 01 04 10 02"},
      {"168 items", tooMany.c_str(), "C0 00 02 00 14 00 00 0A 00 10 01 04 10 01"},
      {"EM area, not served", "80 00 02 00 0A 00 00 14 00 10 01 04 B0 00 64 00 A0 00 64 00",
       "C0 00 02 00 14 00 00 0A 00 10 01 04 11 01"},
      {"bit address", "80 00 02 00 0A 00 00 14 00 10 01 04 B0 00 64 01", "C0 00 02 00 14 00 00 0A 00 10 01 04 11 03"},
  };
  for (const Exchange& c : cases) {
    EXPECT_EQ(reply(Protocol::FinsUdp, c.request), c.reply) << c.name;
  }
  // Wrapped in FINS/TCP: 0x20 is 32, eight plus the 24-byte frame, and the reply's 0x1F is 31,
  // eight plus 23.
  EXPECT_EQ(reply(Protocol::FinsTcp, ("46 49 4E 53 00 00 00 20 00 00 00 02 00 00 00 00 " + threeItems).c_str()),
            "46 49 4E 53 00 00 00 1F 00 00 00 02 00 00 00 00 "
            "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00 01 B0 FF FF");
  const Handled read = handle(Protocol::FinsUdp, threeItems.c_str());
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->kind, RequestKind::FinsMultiRead);
  EXPECT_EQ(read.record->items, (std::vector<ReadItem>{{0xB0, 100}, {0xB0, 0}, {0xB0, 65535}}));

  context.multiRead = false;
  // With multiple reads off, the reply carries "04 01", the same end code as the "unknown command"
  // row of the FINS table.
  EXPECT_EQ(reply(Protocol::FinsUdp, threeItems.c_str()), "C0 00 02 00 14 00 00 0A 00 10 01 04 04 01");
}

TEST(FinsNodePool, SkipsZeroBroadcastAndTheServersNode) {
  // The server is node 5 and assignment starts at 253.
  FinsNodePool pool(5, 253);
  EXPECT_EQ(pool.assign(), 253);
  EXPECT_EQ(pool.assign(), 254);
  EXPECT_EQ(pool.assign(), 1);  // 255 and 0 skipped
  EXPECT_EQ(pool.assign(), 2);
  EXPECT_EQ(pool.assign(), 3);
  EXPECT_EQ(pool.assign(), 4);
  EXPECT_EQ(pool.assign(), 6);  // 5 is the server
}

// Pulls messages until next() returns none and renders each one as spaced hex.
std::vector<std::string> drain(StreamFramer& framer) {
  std::vector<std::string> messages;
  while (auto message = framer.next()) messages.push_back(spaced(*message));
  return messages;
}

TEST(StreamFramer, McMessagesAcrossChunksWithJunkBetween) {
  const std::string read = "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 01 00";
  // The probe announces 15 bytes and sends 18: its last three are junk to the stream.
  const comm::Bytes stream = hex("50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00 00 01 00 " + read + " 13 37 " + read);
  StreamFramer framer(StreamFramer::Kind::Mc);
  std::vector<std::string> messages;
  // Four-byte chunks split both the headers and the length fields, so the framer must wait for
  // whole messages.
  for (std::size_t i = 0; i < stream.size(); i += 4) {  // four bytes at a time
    framer.append(comm::ByteView(stream).subspan(i, std::min<std::size_t>(4, stream.size() - i)));
    for (auto& m : drain(framer)) messages.push_back(m);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00", read, read}));
  EXPECT_EQ(framer.droppedBytes(), 5U);
  EXPECT_EQ(framer.buffered(), 0U);
}

TEST(StreamFramer, OversizedAnnouncementIsJunkAndTheStreamRecovers) {
  StreamFramer framer(StreamFramer::Kind::Mc, 64);
  const std::string read = "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 01 00";
  // "FF FF" announces far more than the 64-byte cap, so those nine bytes are dropped and the read
  // after them is still found.
  framer.append(hex("50 00 00 FF FF 03 00 FF FF " + read));
  EXPECT_EQ(drain(framer), (std::vector<std::string>{read}));
}

TEST(StreamFramer, FinsTcpMessagesAndAPartialMagicWaits) {
  StreamFramer framer(StreamFramer::Kind::FinsTcp);
  const std::string node = "46 49 4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00";
  // The leading 00 is junk; "46 49 4E" then "46 49" breaks the first magic, and the trailing "46
  // 49" may be the start of one, so it stays buffered.
  framer.append(hex("00 46 49 4E 46 49"));
  EXPECT_TRUE(drain(framer).empty());
  // This chunk completes the 20-byte node exchange, then sends a header whose length is 0, which
  // is dropped as the existing comment says.
  framer.append(hex("4E 53 00 00 00 0C 00 00 00 00 00 00 00 00 00 00 00 00 46 49 4E 53 00 00 00 00"));
  EXPECT_EQ(drain(framer), (std::vector<std::string>{node}));  // a length below 8 is junk
  framer.append(hex(node));
  EXPECT_EQ(drain(framer), (std::vector<std::string>{node}));
}

TEST(StreamFramer, EndlessJunkIsNotKept) {
  StreamFramer framer(StreamFramer::Kind::FinsTcp);
  const comm::Bytes junk(1000, 0x46);  // "FFFF…": the first letter of the magic, never the rest
  for (int i = 0; i < 100; ++i) {
    framer.append(junk);
    EXPECT_FALSE(framer.next());
  }
  // 100,000 bytes of 0x46 go in, but at most one byte, a possible start of the magic, is kept.
  EXPECT_LE(framer.buffered(), 1U);
}

}  // namespace
}  // namespace morvek::plcsim
