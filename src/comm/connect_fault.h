#pragma once
// Why a connection to a PLC failed, as far as the panel can tell from what
// came back: the value the connection doctor turns into the operator's
// advice. The classifiers read a probe's reply and say what it was; they are
// pure (bytes in, value out). Any thread.

#include <cstdint>
#include <optional>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/transport.h"

namespace morvek::comm {

enum class ConnectFaultKind : std::uint8_t {
  Refused,              // nothing listens on that port (TCP connection refused, UDP port unreachable)
  NoReply,              // nothing came back in time
  ClosedWithoutReply,   // the TCP connection was taken and then closed without a reply
  NotThisProtocol,      // bytes came back, but not a reply of the protocol asked for
  McEndCode,            // an MC reply with an error end code
  FinsEndCode,          // a FINS reply with an error end code
  FinsNodeRefused,      // FINS/TCP: the node address exchange was refused (error code)
};

enum class ProtocolFamily : std::uint8_t { Mc, Fins };

struct ConnectFault {
  ConnectFaultKind kind = ConnectFaultKind::NoReply;
  ProtocolFamily family = ProtocolFamily::Mc;
  bool tcp = true;
  std::uint32_t code = 0;  // the end code, or the FINS/TCP error code
  bool operator==(const ConnectFault&) const = default;
};

// A failed TCP connect: refused when the peer said so, else no reply (time-out, unreachable).
ConnectFault tcpConnectFault(IoStatus status, ProtocolFamily family);

// The MC probe's reply (status and bytes as read): no value when it is the expected one.
std::optional<ConnectFault> classifyMcProbeReply(const Received& reply, bool tcp);
// The FINS echo probe's reply over UDP: no value when it is the expected one.
std::optional<ConnectFault> classifyFinsEchoReply(const Received& reply, FinsRoute route);
// The FINS/TCP node address exchange's reply: no value when it granted the nodes.
std::optional<ConnectFault> classifyFinsNodeReply(const Received& reply);

}  // namespace morvek::comm
