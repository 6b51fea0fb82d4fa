#pragma once
// The simulated PLC's answers: one request in, the reply out (or none). Pure apart from the device
// memory and the FINS/TCP node pool it is given; no socket. Tests and the fuzz tests call it
// directly; the server calls it for every datagram and every message cut from a TCP stream.
//
// What it answers:
//   MC 3E binary: batch read 0401 and batch write 1401 in words (subcommand 0000), 1..960 points of
//     X, Y, B, W, D; random read 0403 in words (subcommand 0000), 1..192 word and double-word points
//     together, any mix of those devices. Any other command or subcommand: end code C059 with the
//     error information.
//     Wrong request data length C061, bad point count C051, unknown device code or a range past
//     device FFFFFF C056.
//   FINS: memory area read 0101 and write 0102 on area B0 (CIO words), 1..999 items; multiple
//     memory area read 0104 of 1..167 CIO words; echo test 0801. End codes: command too long 1001, too short 1002, item count and data disagree 1003,
//     unknown area 1101, bit address not 0 or range past word FFFF 1103, item count 0 or above 999
//     1104, unknown command 0401. A frame with the response flag, or shorter than its command
//     code, gets no answer; nor does one that asks for no response (ICF bit 0).
//   FINS/TCP: node address data send (command 0) assigns a client node when the client sends 0;
//     FINS frame send (command 2) carries the frames above; any other command gets command 3 with
//     error code 3 (not supported).
//   An MC request shorter than its command code, or with a wrong subheader, gets no answer.
//   Without multi-read (a PLC that lacks it), 0403 is refused with C059 and 0104 with 0401.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/frame_bytes.h"
#include "plcsim/device_memory.h"

namespace morvek::plcsim {

using comm::ByteView;
using comm::Bytes;

enum class Protocol : std::uint8_t { McTcp, McUdp, FinsUdp, FinsTcp };
const char* toString(Protocol protocol);

enum class RequestKind : std::uint8_t {
  McRead,
  McWrite,
  McRandomRead,
  McOther,
  FinsRead,
  FinsWrite,
  FinsMultiRead,
  FinsEcho,
  FinsOther,
  NodeAddress
};

// One word asked for by a random or multiple memory area read.
struct ReadItem {
  std::uint8_t area = 0;   // MC device code or FINS memory area code
  std::uint32_t head = 0;  // MC device number or FINS word address
  bool operator==(const ReadItem&) const = default;
};

// What the simulator saw of one request.
struct RequestRecord {
  Protocol protocol = Protocol::McTcp;
  RequestKind kind = RequestKind::McOther;
  std::uint16_t command = 0;     // MC 0401/1401/…, FINS 0101/0102/0801/…; FINS/TCP header command for NodeAddress
  std::uint16_t subcommand = 0;  // MC only
  std::uint8_t area = 0;         // MC device code or FINS memory area code
  std::uint32_t head = 0;        // MC head device number or FINS word address
  std::uint16_t points = 0;      // MC device points or FINS items
  std::vector<std::uint16_t> data;  // words written
  std::vector<ReadItem> items;      // McRandomRead (word points, then double-word points), FinsMultiRead
  std::optional<std::uint8_t> sid;  // FINS service ID
  std::uint8_t destinationNode = 0;  // FINS DA1 (NodeAddress: the server node)
  std::uint8_t sourceNode = 0;       // FINS SA1 (NodeAddress: the client node given)
  std::uint16_t endCode = 0;         // the end code answered
};

namespace endcode {
inline constexpr std::uint16_t kMcBadPoints = 0xC051;
inline constexpr std::uint16_t kMcBadDevice = 0xC056;
inline constexpr std::uint16_t kMcBadCommand = 0xC059;
inline constexpr std::uint16_t kMcBadLength = 0xC061;
inline constexpr std::uint16_t kFinsTooLong = 0x1001;
inline constexpr std::uint16_t kFinsTooShort = 0x1002;
inline constexpr std::uint16_t kFinsItemsMismatch = 0x1003;
inline constexpr std::uint16_t kFinsNoSuchArea = 0x1101;
inline constexpr std::uint16_t kFinsAddressRange = 0x1103;
inline constexpr std::uint16_t kFinsItemCount = 0x1104;
inline constexpr std::uint16_t kFinsUndefinedCommand = 0x0401;
inline constexpr std::uint16_t kFinsReadOnly = 0x2101;
}  // namespace endcode

// FINS/TCP client nodes, handed out counting up from a first node, skipping 0, 255 and the server's
// own node. Thread-safe.
class FinsNodePool {
 public:
  FinsNodePool(std::uint8_t serverNode, std::uint8_t firstClientNode);
  std::uint8_t serverNode() const { return serverNode_; }
  std::uint8_t assign();

 private:
  std::uint8_t serverNode_;
  std::atomic<unsigned> next_;
};

// Per-connection FINS/TCP state.
struct FinsTcpSession {
  std::optional<std::uint8_t> clientNode;
};

struct HandlerContext {
  DeviceMemory& memory;
  FinsNodePool& nodes;
  FinsTcpSession& session;  // used by FinsTcp only
  // Reply fault: answer reads, writes and other frames with an error end code (MC C051, FINS 1103)
  // in a well-formed reply, and leave memory untouched. The node address exchange is not affected.
  bool errorEndCode = false;
  // A chosen end code: every MC and FINS frame, the connection probes included, is answered with it
  // in a well-formed error reply, and memory is left untouched.
  std::optional<std::uint16_t> forcedEndCode = std::nullopt;
  // FINS/TCP: the node address exchange is refused with this error code (an error notification,
  // command 3), as a PLC does whose connections or client nodes are all taken.
  std::optional<std::uint32_t> refusedNodeError = std::nullopt;
  // False: the MC random read and the FINS multiple memory area read are refused as unknown commands.
  bool multiRead = true;
  bool echo = true;  // false: the FINS echo test is an undefined command (0401)
};

struct Handled {
  std::optional<Bytes> reply;           // none: the request gets no answer
  std::optional<RequestRecord> record;  // none: nothing recognisable came (garbage is not logged)
};

// One complete request: an MC or FINS UDP datagram, or one message cut by StreamFramer.
Handled handleRequest(Protocol protocol, ByteView request, HandlerContext& context);

// Cuts a TCP byte stream into messages: MC requests (subheader 50 00, 9 + data length bytes) or
// FINS/TCP messages ("FINS", 8 + length bytes). Bytes that cannot start a message are dropped until
// one can, and a message announcing more than maxMessage bytes counts as junk, so a stream with junk
// in it recovers and never keeps more than maxMessage bytes of a message (consumed bytes are freed
// once they are half the buffer).
class StreamFramer {
 public:
  enum class Kind : std::uint8_t { Mc, FinsTcp };
  explicit StreamFramer(Kind kind, std::size_t maxMessage = 8192);
  void append(ByteView bytes);
  std::optional<Bytes> next();
  std::size_t buffered() const { return buffer_.size() - start_; }
  std::size_t droppedBytes() const { return dropped_; }

 private:
  bool startsMessageAt(std::size_t pos) const;  // may be a message start (prefix of the marker)
  std::optional<std::size_t> messageLength() const;

  Kind kind_;
  std::size_t maxMessage_;
  Bytes buffer_;
  std::size_t start_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace morvek::plcsim
