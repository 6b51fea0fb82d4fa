#pragma once
// FINS frames (Omron) as plain UDP datagrams or behind the FINS/TCP header, the FINS/TCP node
// address exchange, the echo-test probe and reply reading. Pure functions, any thread. All
// multi-byte fields are big-endian.
//
// A word address that is empty, not decimal or 65536 and above gives no frame (the two-byte field
// cannot carry it); a host text without a decimal last octet gives no node number. Callers treat
// both as "no request": the poll thread marks the row faulty, connecting reports a failure.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "comm/device_kinds.h"
#include "comm/frame_bytes.h"

namespace morvek::comm {

enum class FinsTransport : std::uint8_t { Udp, Tcp };

namespace fins {
inline constexpr std::uint16_t kCommandRead = 0x0101;
inline constexpr std::uint16_t kCommandWrite = 0x0102;
inline constexpr std::uint16_t kCommandEcho = 0x0801;
inline constexpr std::uint16_t kCommandMultiRead = 0x0104;
inline constexpr std::size_t kMaxMultiReadItems = 167;
inline constexpr std::uint32_t kTcpCommandNodeRequest = 0;  // node address data send, client to server
inline constexpr std::uint32_t kTcpCommandNodeReply = 1;    // node address data send, server to client
inline constexpr std::uint32_t kTcpCommandFrame = 2;        // FINS frame send
inline constexpr std::size_t kTcpHeaderSize = 16;
inline constexpr std::size_t kHeaderSize = 10;  // ICF .. SID
inline constexpr std::size_t kSidOffset = 9;    // in the frame
inline constexpr std::size_t kReadFrameSize = 18;
inline constexpr std::size_t kWriteFrameSize = 20;
inline constexpr std::size_t kNodeRequestSize = 20;
inline constexpr std::size_t kNodeReplySize = 24;
}  // namespace fins

// DA1 and SA1 of a frame: over UDP the PLC's node (last octet of its address) and the panel's own
// node; over FINS/TCP the server and client nodes from the node address exchange.
struct FinsRoute {
  std::uint8_t plcNode = 0;
  std::uint8_t panelNode = 0;
};

// Low eight bits of a decimal node text ("10" gives 10, "300" gives 44). No value for an empty
// text or any character that is not a decimal digit.
std::optional<std::uint8_t> finsNodeNumber(std::string_view decimalText);
// Node of a PLC from its address: the decimal number after the last "." ("192.168.250.1" gives 1).
// No value when the text has no "." or nothing decimal after it.
std::optional<std::uint8_t> finsNodeFromHost(std::string_view host);
// Word address of a decimal device text, 0..65535.
std::optional<std::uint16_t> finsWordAddress(std::string_view decimalText);
// Area and address of a row's device text ("100" CIO, "D100" DM, "W10", "H5", "A448"): parseFinsWord.
// Service ID of a row: row − 1, for rows 1..16.
std::optional<std::uint8_t> finsSidForRow(int row);

// Offset Size Field
//   0     1   ICF                  80 (command, response required)
//   1     1   RSV                  00
//   2     1   GCT                  02
//   3     1   DNA                  00
//   4     1   DA1                  route.plcNode
//   5     1   DA2                  00
//   6     1   SNA                  00
//   7     1   SA1                  route.panelNode
//   8     1   SA2                  00
//   9     1   SID                  sid
//  10     2   command              01 01 (memory area read)
//  12     1   memory area          B0 CIO, 82 DM, B1 W, B2 H, B3 A (word access)
//  13     2   beginning address    word address, high byte first
//  15     1   bit                  00
//  16     2   number of items      00 01 for one word
// 18 bytes. A bare address is a CIO word.
Bytes buildFinsReadFrame(FinsRoute route, std::uint8_t sid, FinsWord head, std::uint16_t items = 1);
Bytes buildFinsReadFrame(FinsRoute route, std::uint8_t sid, std::uint16_t address, std::uint16_t items = 1);

// Offset Size Field
//   0    10   header as the read frame
//  10     2   command              01 02 (memory area write)
//  12     1   memory area          as the read frame
//  13     2   beginning address    high byte first
//  15     1   bit                  00
//  16     2   number of items      one per word
//  18     2   write data           each word high byte first
// 20 bytes for one word.
Bytes buildFinsWriteFrame(FinsRoute route, std::uint8_t sid, FinsWord head, std::span<const std::uint16_t> words);
Bytes buildFinsWriteFrame(FinsRoute route, std::uint8_t sid, std::uint16_t address,
                          std::span<const std::uint16_t> words);

// Offset Size Field
//   0     4   magic                46 49 4E 53 ("FINS")
//   4     4   length               bytes after this field: 8 + the FINS frame
//   8     4   command              00 00 00 02 (FINS frame send)
//  12     4   error code           00 00 00 00
//  16     n   the FINS frame
// A read request is 34 bytes, a write request 36.
Bytes wrapFinsTcp(ByteView finsFrame);

// The poll thread's forms: the row (1..16) gives the SID, the word text the area and address
// (parseFinsWord), the data text four hex digits high byte first ("00FF"). Over TCP the frame is
// wrapped in the header.
std::optional<Bytes> buildFinsReadRequest(FinsTransport transport, FinsRoute route, int row,
                                          std::string_view wordText);
std::optional<Bytes> buildFinsWriteRequest(FinsTransport transport, FinsRoute route, int row,
                                           std::string_view wordText, std::string_view dataHex);

// Multiple memory area read: words of any areas mixed, one frame for all of them.
// Offset Size Field
//   0    10   header as the read frame (ICF 80 .. SID)
//  10     2   command              01 04 (multiple memory area read)
//  12    4n   each item: memory area (B0, 82, B1, B2, B3), word address (high byte first), bit 00
// 12 + 4n bytes; no value for no item or more than kMaxMultiReadItems. Bare addresses are CIO words.
std::optional<Bytes> buildFinsMultiReadFrame(FinsRoute route, std::uint8_t sid, std::span<const FinsWord> words);
std::optional<Bytes> buildFinsMultiReadFrame(FinsRoute route, std::uint8_t sid,
                                             std::span<const std::uint16_t> addresses);
// The same, wrapped in the FINS/TCP header over TCP.
std::optional<Bytes> buildFinsMultiReadRequest(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                               std::span<const FinsWord> words);
std::optional<Bytes> buildFinsMultiReadRequest(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                               std::span<const std::uint16_t> addresses);

// Reply to a multiple memory area read (FINS/TCP adds its 16-byte header in front):
// Offset Size Field
//   0    10   response header (ICF C0, addresses swapped, same SID)
//  10     2   command              01 04
//  12     2   end code
//  14    3n   each item: its memory area, the word high byte first
struct FinsWordsReply {
  ReplyFault fault = ReplyFault::Incomplete;
  std::uint16_t endCode = 0;
  std::vector<std::uint16_t> words;  // exactly `items` words, only when fault is None
};
// Strict: as checkFinsReply for the SID and command 0104, then exactly one item per area asked, each
// carrying the area asked at its place.
FinsWordsReply checkFinsMultiReadReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                                       std::span<const std::uint8_t> areas);
// The same for `items` CIO words.
FinsWordsReply checkFinsMultiReadReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                                       std::size_t items);

// Offset Size Field
//   0     4   magic                46 49 4E 53
//   4     4   length               00 00 00 0C
//   8     4   command              00 00 00 00 (node address data send, client to server)
//  12     4   error code           00 00 00 00
//  16     4   client node address  00 00 00 00 asks the PLC to assign one
// 20 bytes.
Bytes buildFinsNodeAddressRequest(std::uint32_t clientNode = 0);

struct FinsTcpNodes {
  std::uint8_t clientNode = 0;  // byte 19: the panel's node, SA1 of later frames
  std::uint8_t serverNode = 0;  // byte 23: the PLC's node, DA1 of later frames
  bool operator==(const FinsTcpNodes&) const = default;
};
// The 24-byte reply: header, client node (16..19), server node (20..23). Only the low bytes are
// taken; no value when fewer than 24 bytes came.
std::optional<FinsTcpNodes> parseFinsNodeAddressReply(ByteView reply);
// Strict form: magic "FINS", command 00000001, error code 0, an announced length of at least 24
// bytes, all of which came.
bool isFinsNodeAddressReply(ByteView reply);

// Connection probe over UDP (`ProbeFinsEcho`), 17 bytes, an internode echo test with SID 00:
// 80 00 02 00 DA1 00 00 SA1 00 00 | 08 01 | B0 00 00 00 01 (five bytes of test data)
Bytes buildProbeFinsEcho(FinsRoute route);
// The only reply that passes, 19 bytes:
// C0 00 02 00 SA1 00 00 DA1 00 00 | 08 01 | 00 00 | B0 00 00 00 01
Bytes probeFinsEchoExpectedReply(FinsRoute route);
bool isProbeFinsEchoReply(ByteView reply, FinsRoute route);

// Offsets of the response fields; FINS/TCP adds its 16-byte header in front.
std::size_t finsFrameOffset(FinsTransport transport);
// Response word, 256 × byte 14 + byte 15 (UDP) or bytes 30..31 (TCP). Nothing else is examined.
std::optional<std::uint16_t> finsResponseWord(ByteView reply, FinsTransport transport);
// End code (UDP offset 12, TCP 28) and the response SID (UDP 9, TCP 25).
std::optional<std::uint16_t> finsEndCode(ByteView reply, FinsTransport transport);
std::optional<std::uint8_t> finsResponseSid(ByteView reply, FinsTransport transport);
// A FINS/TCP message's total length: 8 + the length field (bytes 4..7). No value before 8 bytes.
std::optional<std::size_t> finsTcpAnnouncedLength(ByteView reply);

// The end code reports success when its error bits are clear: the relay-error flag (0x8000) and the
// PLC's fatal/non-fatal error flags (0x0080, 0x0040) are set beside a successful completion too.
bool isFinsSuccess(std::uint16_t endCode);

// Strict reading of a reply to one request: over TCP the FINS/TCP header (magic, command 2, error
// code 0, complete to its announced length); then a response ICF, the expected SID and command, a
// success end code, and for a read (expectWord) the data word.
ReplyCheck checkFinsReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                          std::uint16_t expectedCommand, bool expectWord);

// Whether a reply answers this very request, for a reply that came from the PLC's own address and
// port: its SID and command are the request's, its destination node (DA1, offset 4) is the
// request's source node and its source node (SA1, offset 7) the request's destination node. A
// reply too short for these fields does not match.
bool finsReplyMatchesRequest(ByteView request, ByteView reply, FinsTransport transport);

// checkFinsReply with the SID and command taken from the request, and OtherRequest for a reply
// that finsReplyMatchesRequest refuses (another SID, or nodes that are not the request's swapped).
ReplyCheck checkFinsReplyTo(ByteView request, ByteView reply, FinsTransport transport, bool expectWord);

}  // namespace morvek::comm
