#pragma once
// Hex vectors for the tables of frame tests: "50 00 FF" <-> bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "comm/frame_bytes.h"

namespace morvek::test {

// Hex digit pairs, spaces ignored; parsed here rather than by the code under test. A malformed
// vector fails the test that uses it.
inline comm::Bytes hex(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  comm::Bytes bytes;
  int high = -1;
  for (const char c : text) {
    if (c == ' ') continue;
    const int value = digit(c);
    EXPECT_GE(value, 0) << "bad hex vector: " << text;
    if (value < 0) return {};
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  EXPECT_LT(high, 0) << "odd hex vector: " << text;
  return bytes;
}

// Bytes as "50 00 FF" for assertion messages.
inline std::string spaced(comm::ByteView bytes) {
  const std::string digits = comm::bytesToHex(bytes);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    if (i != 0) out.push_back(' ');
    out.append(digits, i, 2);
  }
  return out;
}

}  // namespace morvek::test
