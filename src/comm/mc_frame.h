#pragma once
// MC protocol 3E frames in binary code (Mitsubishi and Keyence): requests, the connection probe and
// reply reading. Pure functions, any thread. All multi-byte fields are little-endian.
//
// Inputs the entry rules should have kept out (a number part too long for the three-byte field,
// characters not of its base, an empty number part, a letter that is not a device) give no frame:
// the builders return no value, and the poll thread treats the row as faulty. No request is ever
// built from a truncated or wrapped number.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comm/device_kinds.h"
#include "comm/frame_bytes.h"

namespace morvek::comm {

namespace mc {
inline constexpr std::uint8_t kCodeX = 0x9C;
inline constexpr std::uint8_t kCodeY = 0x9D;
inline constexpr std::uint8_t kCodeD = 0xA8;
inline constexpr std::uint8_t kCodeB = 0xA0;
inline constexpr std::uint8_t kCodeW = 0xB4;
inline constexpr std::uint16_t kCommandBatchRead = 0x0401;
inline constexpr std::uint16_t kCommandBatchWrite = 0x1401;
inline constexpr std::uint16_t kCommandRandomRead = 0x0403;
inline constexpr std::uint8_t kMaxRandomReadPoints = 192;  // word and double-word points together
inline constexpr std::uint16_t kSubcommandWords = 0x0000;
inline constexpr std::uint32_t kMaxDeviceNumber = 0xFFFFFF;  // three bytes
inline constexpr std::size_t kReadRequestSize = 21;
inline constexpr std::size_t kWriteRequestSize = 23;
inline constexpr std::size_t kWordReplySize = 13;  // header, end code, one word
inline constexpr std::size_t kHeaderSize = 9;      // bytes up to and with the data length field
}  // namespace mc

// Device code of a one-letter device (upper case only): X 9C, Y 9D, D A8, B A0, W B4, M 90, L 92,
// F 93, V 94, R AF. Longer names: see mcDeviceKinds.
std::optional<std::uint8_t> mcDeviceCode(char letter);
// The same as two upper-case hex digits ("9C"): the form the write request keeps.
std::optional<std::string> mcDeviceCodeText(char letter);
// Device codes of the devices that count bits (X, Y, B, M, SM, TS, DX, ...): a word of them spans
// sixteen device numbers.
bool isMcBitDevice(std::uint8_t deviceCode);

// Device number of a number part: hex for X, Y, B, W (Mitsubishi) and B, W (Keyence); decimal for D;
// Keyence X and Y: a decimal word number and one bit digit, giving word × 16 ("0" reads as "00",
// a single digit is the word itself). Leading zeros are allowed; the value must fit the field
// (24 bits, or 20 bits before the × 16 of Keyence X and Y).
std::optional<std::uint32_t> mcDeviceNumber(McMaker maker, char letter, std::string_view numberPart);
// The same for a device of the maker's table by name ("SM", "ZR"): the number in the device's base.
std::optional<std::uint32_t> mcDeviceNumber(McMaker maker, const McDeviceKind& kind, std::string_view numberPart);

// The hex text that `WriteDeviceNumber` becomes: the device number above as six upper-case hex digits
// ("0001A0"). Its last two digits are the first byte sent.
std::optional<std::string> convertWriteDeviceNumber(McMaker maker, char letter, std::string_view numberPart);
// The same for a device named by its whole name ("SM", "D").
std::optional<std::string> convertWriteDeviceNumber(McMaker maker, std::string_view deviceName,
                                                    std::string_view numberPart);

struct McDevice {
  std::uint8_t code = 0;
  std::uint32_t number = 0;
  bool operator==(const McDevice&) const = default;
};

// Device text of a row ("D100", "X1A0", "SM400", "ZR10") to code and number: the longest device name
// of the maker's table that starts the text, then the number in that device's base. No value when no
// frame can carry it.
std::optional<McDevice> parseMcDevice(McMaker maker, std::string_view deviceText);

// Offset Size Field
//   0     2   subheader                       50 00
//   2     1   network number                  00
//   3     1   PC number                       FF
//   4     2   request destination module I/O  FF 03
//   6     1   request destination station     00
//   7     2   request data length             0C 00: bytes from offset 9 to the end
//   9     2   monitoring timer                00 00
//  11     2   command                         01 04 (0401 batch read)
//  13     2   subcommand                      00 00 (word units)
//  15     3   head device number              low byte first
//  18     1   device code                     9C X, 9D Y, A8 D, A0 B, B4 W, 90 M, 91 SM, ... (mcDeviceKinds)
//  19     2   number of device points         01 00 for one word
// 21 bytes. More than one point reads consecutive words (the simulator's tests use that).
Bytes buildMcReadRequest(McDevice device, std::uint16_t points = 1);
std::optional<Bytes> buildMcReadRequest(McMaker maker, std::string_view deviceText);

// Offset Size Field
//   0     9   as the read request, request data length 0E 00 for one word (12 + 2 per word)
//   9     2   monitoring timer                00 00
//  11     2   command                         01 14 (1401 batch write)
//  13     2   subcommand                      00 00 (word units)
//  15     3   head device number              low byte first
//  18     1   device code
//  19     2   number of device points         01 00 for one word
//  21     2   write data                      each word low byte first
// 23 bytes for one word.
Bytes buildMcWriteRequest(McDevice device, std::span<const std::uint16_t> words);
// The poll thread's form: the converted `WriteDeviceNumber` (one to six hex digits, right-aligned),
// `WriteDeviceCode` (two hex digits) and the data text (four hex digits, low byte first: "3412" is
// 0x1234). No value when any text is not of that form.
std::optional<Bytes> buildMcWriteRequest(std::string_view deviceNumberHex, std::string_view deviceCodeText,
                                         std::string_view dataText);

// Random read in word units: any mix of word devices (bit devices read as the sixteen bits from the
// device number on), one request for all of them.
// Offset Size Field
//   0     2   subheader                       50 00
//   2     5   route                           00 FF FF 03 00
//   7     2   request data length             8 + 4 per point: bytes from offset 9 to the end
//   9     2   monitoring timer                00 00
//  11     2   command                         03 04 (0403 random read)
//  13     2   subcommand                      00 00 (word units)
//  15     1   word access points              n
//  16     1   double-word access points       00
//  17    4n   each point: device number (3 bytes, low byte first), device code
// 17 + 4n bytes; no value for no point or more than kMaxRandomReadPoints.
std::optional<Bytes> buildMcRandomReadRequest(std::span<const McDevice> devices);

// Reply to a read of several words (random read, or a batch read of several points):
// Offset Size Field
//   0     2   subheader                       D0 00
//   2     5   route echo
//   7     2   response data length            2 + 2 per word
//   9     2   end code                        00 00
//  11    2n   the words in the order asked, each low byte first
struct McWordsReply {
  ReplyFault fault = ReplyFault::Incomplete;
  std::uint16_t endCode = 0;
  std::vector<std::uint16_t> words;  // exactly `points` words, only when fault is None
};
// Strict: subheader D0 00, complete to its announced length, end code 0000, and exactly `points`
// words announced. Surplus bytes after the announced length (TCP) are not looked at.
McWordsReply checkMcWordsReply(ByteView reply, std::size_t points);

// The connection probe `ProbeMc`, 18 bytes:
// 50 00 00 FF FF 03 00 06 00 | 00 00 | 06 19 | 00 00 | 00 01 00
// It announces 6 bytes of request data (timer, command 1906, subcommand); three more bytes follow.
// A PLC rejects the command with end code C059.
const Bytes& probeMcRequest();
// The only reply that passes the probe, 20 bytes:
// D0 00 00 FF FF 03 00 | 0B 00 | 59 C0 | 00 FF FF 03 00 06 19 00 00
// (subheader, route echo, data length 11, end code C059, error information: route and command).
const Bytes& probeMcExpectedReply();

// Total length a reply announces: 9 + its response data length (bytes 7..8). No value before 9 bytes.
std::optional<std::size_t> mcAnnouncedLength(ByteView reply);
// Over TCP more bytes than the reply announces may arrive; the surplus is cut off.
Bytes cutToAnnouncedMcLength(ByteView reply);
// Probe check: over TCP the reply is cut to its announced length first, over UDP it is taken as is.
bool isProbeMcReply(ByteView reply, bool overTcp);

// The response word: byte 11 + 256 × byte 12. No value when the reply is shorter than 13 bytes.
// Nothing else is examined: see checkMcReply for a strict reading.
std::optional<std::uint16_t> mcResponseWord(ByteView reply);
// End code, bytes 9..10.
std::optional<std::uint16_t> mcEndCode(ByteView reply);
// Strict reading of a reply to a one-word read or write: subheader D0 00, complete to its announced
// length, end code 0000; for a read (expectWord) the data word must be there.
ReplyCheck checkMcReply(ByteView reply, bool expectWord);

}  // namespace morvek::comm
