/*
 * Byte-order packing and bounds-checked reading for frame fields, hex and binary text conversion,
 * and digit-string parsing with an upper bound. Each reader returns no value rather than reading
 * past the view, and each parser returns no value rather than wrapping. parseDecimal and parseHex
 * share one accumulation loop and differ only in the per-character digit function they pass it,
 * parseHex reusing hexDigitValue.
 */
#include "comm/frame_bytes.h"

namespace morvek::comm {

std::optional<std::uint32_t> readBe32(ByteView bytes, std::size_t offset) {
  // The offset test comes first so that `size - offset` cannot wrap below zero when the offset is
  // past the end.
  if (offset >= bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  // Each byte is widened to 32 unsigned bits before shifting, so the shift by 24 cannot overflow
  // the int a byte would otherwise promote to; bytes 12 34 56 78 give 0x12345678.
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

void appendBytes(Bytes& out, ByteView bytes) {
  // Byte by byte: GCC 12 at -O3 reports false overflows for range inserts into small vectors.
  for (const std::uint8_t b : bytes) out.push_back(b);
}

// Low byte first: 0x1234 appends 34 12.
void appendLe16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// High byte first: 0x1234 appends 12 34.
void appendBe16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void appendBe32(Bytes& out, std::uint32_t value) {
  // Shifts 24, 16, 8, 0; the cast keeps the low eight bits, so 0x0001A0FF appends 00 01 A0 FF.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::optional<unsigned> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

std::optional<Bytes> HexToBytes(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  // The loop runs only while a whole pair remains, which is how an odd last character is skipped.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto high = hexDigitValue(text[i]);
    const auto low = hexDigitValue(text[i + 1]);
    if (!high || !low) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
  }
  return out;
}

std::string bytesToHex(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    // The high nibble gives the first digit: 0x5F gives "5F".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::string IntToBinText(std::uint32_t value, std::size_t minWidth) {
  std::string digits;
  // A do-while emits at least one digit, so 0 yields "0". For 5 with minWidth 8, the digits are
  // "101", padded to "00000101".
  do {
    digits.insert(digits.begin(), (value & 1U) ? '1' : '0');
    value >>= 1;
  } while (value != 0);
  if (digits.size() < minWidth) digits.insert(0, minWidth - digits.size(), '0');
  return digits;
}

namespace {

template <typename DigitFn>
std::optional<std::uint32_t> parseDigits(std::string_view text, std::uint32_t base, std::uint32_t maxValue,
                                         DigitFn digitOf) {
  if (text.empty()) return std::nullopt;
  // The sum is held in 64 bits and checked after every digit, so it never exceeds maxValue (at
  // most 0xFFFFFFFF) before the next multiply. Even then, value * 16 + 15 still fits. With
  // maxValue 255, "300" goes 3, 30, 300 and fails at the third digit.
  std::uint64_t value = 0;
  for (const char c : text) {
    const std::optional<unsigned> digit = digitOf(c);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    if (value > maxValue) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint32_t> parseDecimal(std::string_view text, std::uint32_t maxValue) {
  return parseDigits(text, 10, maxValue, [](char c) -> std::optional<unsigned> {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return std::nullopt;
  });
}

std::optional<std::uint32_t> parseHex(std::string_view text, std::uint32_t maxValue) {
  return parseDigits(text, 16, maxValue, hexDigitValue);
}

}  // namespace morvek::comm
