#pragma once
// Byte and text helpers shared by the MC and FINS codecs. Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::comm {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Bounds-checked readers: no value when the field does not lie wholly inside the bytes. The short
// ones are inline: a snapshot reply is read a word at a time.
inline std::optional<std::uint8_t> readByte(ByteView bytes, std::size_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  return bytes[offset];
}
inline std::optional<std::uint16_t> readLe16(ByteView bytes, std::size_t offset) {
  if (offset >= bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::optional<std::uint16_t> readBe16(ByteView bytes, std::size_t offset) {
  if (offset >= bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}
std::optional<std::uint32_t> readBe32(ByteView bytes, std::size_t offset);

void appendBytes(Bytes& out, ByteView bytes);
void appendLe16(Bytes& out, std::uint16_t value);
void appendBe16(Bytes& out, std::uint16_t value);
void appendBe32(Bytes& out, std::uint32_t value);

// `HexToBytes`: pair k of the text (characters 2k and 2k+1, counted from 0) becomes byte k; an odd
// last character is ignored; upper- and lower-case digits are accepted. No value when a character of
// a pair is not a hex digit, so a malformed text can never turn into bytes silently.
std::optional<Bytes> HexToBytes(std::string_view text);

// Value of one hex digit (either case), or no value.
std::optional<unsigned> hexDigitValue(char c);

// Upper-case hex text of the bytes without separators ("5000FF"); for messages and tests.
std::string bytesToHex(ByteView bytes);

// `IntToBinText`: binary digits, most significant first, without leading zeros ("0" for 0), then
// left-padded with "0" up to minWidth characters. The poll thread asks for 16 characters: one per
// bit of the row's word.
std::string IntToBinText(std::uint32_t value, std::size_t minWidth = 0);

// What a reply check found. The panel takes a value only from a reply with no fault.
enum class ReplyFault : std::uint8_t {
  None,          // a complete reply to this request with a success end code
  Incomplete,    // too short for its header, its announced length or the data word
  NotAReply,     // wrong subheader, magic or response flag: not a reply of this protocol
  ErrorEndCode,  // a well-formed reply whose end code reports an error
  OtherRequest,  // a reply to some other request (FINS service ID or command differs)
};

struct ReplyCheck {
  ReplyFault fault = ReplyFault::Incomplete;
  std::uint16_t endCode = 0;          // as carried by the reply, when it had one
  std::optional<std::uint16_t> word;  // the read data word; only when fault is None and it was a read
};

// Parses a text made only of decimal digits (no sign, no space). No value for an empty text, any
// other character, or a number above maxValue. Leading zeros are allowed.
std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t maxValue);

// The same for hex digits (either case).
std::optional<std::uint32_t> parseHex(std::string_view text, std::uint32_t maxValue);

}  // namespace morvek::comm
