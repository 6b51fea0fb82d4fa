/*
 * Classifies a probe's reply into a ConnectFault, or into no value when the reply is the expected
 * one. Each classifier follows the same order. Empty bytes are silence, told apart as a TCP close
 * or no reply. Next comes the expected reply, then a well-formed reply carrying an error code, and
 * anything else is NotThisProtocol. fault() fills in the struct so that each return states only
 * the kind, the family, the transport and an optional code.
 */
#include "comm/connect_fault.h"

#include "comm/mc_frame.h"

namespace morvek::comm {

namespace {

// The command field value that marks a FINS/TCP error notification frame.
constexpr std::uint32_t kFinsTcpErrorNotification = 3;

ConnectFault fault(ConnectFaultKind kind, ProtocolFamily family, bool tcp, std::uint32_t code = 0) {
  return ConnectFault{kind, family, tcp, code};
}

// Nothing usable came: a connection closed by the peer, or silence.
ConnectFault silence(const Received& reply, ProtocolFamily family, bool tcp) {
  // ClosedWithoutReply needs both TCP and a Closed status; UDP silence is always NoReply.
  return fault(tcp && reply.status == IoStatus::Closed ? ConnectFaultKind::ClosedWithoutReply
                                                       : ConnectFaultKind::NoReply,
               family, tcp);
}

}  // namespace

ConnectFault tcpConnectFault(IoStatus status, ProtocolFamily family) {
  return fault(status == IoStatus::ConnectFailed ? ConnectFaultKind::Refused : ConnectFaultKind::NoReply, family,
               true);
}

std::optional<ConnectFault> classifyMcProbeReply(const Received& reply, bool tcp) {
  if (reply.bytes.empty()) return silence(reply, ProtocolFamily::Mc, tcp);
  if (isProbeMcReply(reply.bytes, tcp)) return std::nullopt;
  // Over TCP the reply is cut to the length its header announces before the check, so extra bytes
  // in the stream do not make an error reply look foreign.
  const ReplyCheck check = checkMcReply(tcp ? cutToAnnouncedMcLength(reply.bytes) : reply.bytes, false);
  // A well-formed MC reply whose end code is not the one the probe expects
  // (or C059 with other error information) names what the PLC refused.
  if (check.fault == ReplyFault::ErrorEndCode) return fault(ConnectFaultKind::McEndCode, ProtocolFamily::Mc, tcp, check.endCode);
  return fault(ConnectFaultKind::NotThisProtocol, ProtocolFamily::Mc, tcp);
}

std::optional<ConnectFault> classifyFinsEchoReply(const Received& reply, FinsRoute route) {
  if (reply.bytes.empty()) return silence(reply, ProtocolFamily::Fins, false);
  if (isProbeFinsEchoReply(reply.bytes, route)) return std::nullopt;
  const ReplyCheck check = checkFinsReply(reply.bytes, FinsTransport::Udp, 0x00, 0x0801, false);
  if (check.fault == ReplyFault::ErrorEndCode)
    return fault(ConnectFaultKind::FinsEndCode, ProtocolFamily::Fins, false, check.endCode);
  return fault(ConnectFaultKind::NotThisProtocol, ProtocolFamily::Fins, false);
}

std::optional<ConnectFault> classifyFinsNodeReply(const Received& reply) {
  if (reply.bytes.empty()) return silence(reply, ProtocolFamily::Fins, true);
  if (isFinsNodeAddressReply(reply.bytes)) return std::nullopt;
  static constexpr std::uint8_t kMagic[] = {'F', 'I', 'N', 'S'};
  const ByteView bytes(reply.bytes);
  // A frame needs at least 16 bytes starting with "FINS" before its command and error words count.
  const bool fins = bytes.size() >= 16 && std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin());
  const auto command = readBe32(bytes, 8);
  const auto error = readBe32(bytes, 12);
  // readBe32 may give no value. An error notification with error code 0 is not a refusal and falls
  // to NotThisProtocol.
  if (fins && command == kFinsTcpErrorNotification && error && *error != 0)
    return fault(ConnectFaultKind::FinsNodeRefused, ProtocolFamily::Fins, true, *error);
  return fault(ConnectFaultKind::NotThisProtocol, ProtocolFamily::Fins, true);
}

}  // namespace morvek::comm
