// What a failed connection's reply was: the value the connection doctor explains.

#include <gtest/gtest.h>

#include "comm/connect_fault.h"
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;
using K = ConnectFaultKind;

// Bytes default to none, as for a timeout or a close that delivered nothing.
Received got(IoStatus status, const char* bytes = "") { return Received{status, hex(bytes)}; }

// An empty fault means the reply passes the probe.
struct Case {
  const char* name;
  Received reply;
  std::optional<ConnectFault> fault;
};

// ASSERT in a void helper only returns from the helper, so a presence mismatch skips the field
// checks for that case and the loop goes on to the next case.
void check(const Case& c, const std::optional<ConnectFault>& actual) {
  ASSERT_EQ(actual.has_value(), c.fault.has_value()) << c.name;
  if (!actual) return;
  EXPECT_EQ(actual->kind, c.fault->kind) << c.name;
  EXPECT_EQ(actual->code, c.fault->code) << c.name;
  EXPECT_EQ(actual->family, c.fault->family) << c.name;
  EXPECT_EQ(actual->tcp, c.fault->tcp) << c.name;
}

constexpr auto Mc = ProtocolFamily::Mc;
constexpr auto Fins = ProtocolFamily::Fins;

TEST(ConnectFault, McProbeReplies) {
  // A full expected reply passes even with surplus bytes after it. A nonzero byte after the end
  // code does not hide the code. The code is read little-endian ("59 C0" → 0xC059). A partial
  // reply that timed out counts as NotThisProtocol, not NoReply, because some bytes arrived.
  const Case tcp[] = {
      {"expected reply", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00"), std::nullopt},
      {"expected reply with surplus", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00 01 02"),
       std::nullopt},
      {"C059 with other error information (another station)",
       got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 05 06 19 00 00"),
       ConnectFault{K::McEndCode, Mc, true, 0xC059}},
      {"C05C", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 5C C0 00 FF FF 03 00 06 19 00 00"),
       ConnectFault{K::McEndCode, Mc, true, 0xC05C}},
      {"4031", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 31 40 00 FF FF 03 00 06 19 00 00"),
       ConnectFault{K::McEndCode, Mc, true, 0x4031}},
      {"silence", got(IoStatus::Timeout), ConnectFault{K::NoReply, Mc, true, 0}},
      {"closed by the peer", got(IoStatus::Closed), ConnectFault{K::ClosedWithoutReply, Mc, true, 0}},
      {"an HTTP server", got(IoStatus::Ok, "48 54 54 50 2F 31 2E 31 20 34 30 30"), ConnectFault{K::NotThisProtocol, Mc, true, 0}},
      {"a request echoed", got(IoStatus::Ok, "50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00 00 01 00"),
       ConnectFault{K::NotThisProtocol, Mc, true, 0}},
      {"half a reply", got(IoStatus::Timeout, "D0 00 00 FF FF 03 00 0B 00 59"), ConnectFault{K::NotThisProtocol, Mc, true, 0}},
  };
  // The tcp flag passed in is copied into the fault; the UDP run below checks the same classifier
  // with false.
  for (const Case& c : tcp) check(c, classifyMcProbeReply(c.reply, true));

  const Case udp[] = {
      {"expected reply over UDP", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00"),
       std::nullopt},
      {"silence over UDP", got(IoStatus::Timeout), ConnectFault{K::NoReply, Mc, false, 0}},
      {"C051 over UDP", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 06 19 00 00"),
       ConnectFault{K::McEndCode, Mc, false, 0xC051}},
  };
  for (const Case& c : udp) check(c, classifyMcProbeReply(c.reply, false));

  // A failed TCP connect maps to Refused and a connect timeout to NoReply, with tcp true and code
  // 0, whichever family is given.
  EXPECT_EQ(tcpConnectFault(IoStatus::ConnectFailed, Mc).kind, K::Refused);
  EXPECT_EQ(tcpConnectFault(IoStatus::Timeout, Fins), (ConnectFault{K::NoReply, Fins, true, 0}));
}

TEST(ConnectFault, FinsEchoAndNodeExchangeReplies) {
  // In replies these appear swapped: destination 14 and source 01.
  const FinsRoute route{1, 20};  // PLC node 1, panel node 20
  // The FINS end code is read big-endian from the two bytes after the command. "84 01" is kept
  // whole as 0x8401, with the high bit not masked off. An MC frame here is NotThisProtocol.
  const Case echo[] = {
      {"expected echo", got(IoStatus::Ok, "C0 00 02 00 14 00 00 01 00 00 08 01 00 00 B0 00 00 00 01"), std::nullopt},
      {"1103", got(IoStatus::Ok, "C0 00 02 00 14 00 00 01 00 00 08 01 11 03"), ConnectFault{K::FinsEndCode, Fins, false, 0x1103}},
      {"0401 with the relay-error bit", got(IoStatus::Ok, "C0 00 02 00 14 00 00 01 00 00 08 01 84 01"),
       ConnectFault{K::FinsEndCode, Fins, false, 0x8401}},
      {"silence", got(IoStatus::Timeout), ConnectFault{K::NoReply, Fins, false, 0}},
      {"an MC reply", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00"),
       ConnectFault{K::NotThisProtocol, Fins, false, 0}},
  };
  for (const Case& c : echo) check(c, classifyFinsEchoReply(c.reply, route));

  // The refusal code is the last byte of the 16-byte error reply (0x20, 0x21). The faults carry
  // tcp true although classifyFinsNodeReply takes no transport.
  const Case node[] = {
      {"nodes granted", got(IoStatus::Ok, "46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 0A 00 00 00 01"),
       std::nullopt},
      {"all connections in use", got(IoStatus::Ok, "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 20"),
       ConnectFault{K::FinsNodeRefused, Fins, true, 0x20}},
      {"node in use", got(IoStatus::Ok, "46 49 4E 53 00 00 00 08 00 00 00 03 00 00 00 21"),
       ConnectFault{K::FinsNodeRefused, Fins, true, 0x21}},
      {"silence", got(IoStatus::Timeout), ConnectFault{K::NoReply, Fins, true, 0}},
      {"closed by the peer", got(IoStatus::Closed), ConnectFault{K::ClosedWithoutReply, Fins, true, 0}},
      {"an MC server", got(IoStatus::Ok, "D0 00 00 FF FF 03 00 0B 00 61 C0 00 FF FF 03 00 49 4E 00 00"),
       ConnectFault{K::NotThisProtocol, Fins, true, 0}},
  };
  for (const Case& c : node) check(c, classifyFinsNodeReply(c.reply));
}

}  // namespace
}  // namespace morvek::comm
