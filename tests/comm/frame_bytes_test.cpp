/*
 * Tests the byte helpers: hex text to bytes, bounded little- and big-endian readers, binary text
 * of an integer, and decimal and hex parsing against an inclusive limit. Most tests are tables of
 * inputs, and each failing input is streamed into its message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "comm/frame_bytes.h"
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;

TEST(HexToBytes, ConvertsDigitPairsAndRejectsNonDigits) {
  struct Case {
    const char* text;
    std::optional<Bytes> expected;
  };
  // Parsing stops at the last full pair, so a lone trailing character is dropped even when it is
  // not a hex digit ("12Z" gives 0x12). A bad character inside a pair, a space or a sign rejects
  // the whole text.
  const Case cases[] = {
      {"0104", Bytes{0x01, 0x04}},
      {"0c00", Bytes{0x0C, 0x00}},      // lower case
      {"9C", Bytes{0x9C}},
      {"B4a8", Bytes{0xB4, 0xA8}},
      {"ABC", Bytes{0xAB}},             // an odd last character is not a pair
      {"12Z", Bytes{0x12}},
      {"", Bytes{}},
      {"0G", std::nullopt},
      {"12 34", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexToBytes(c.text), c.expected) << "text '" << c.text << "'";
  }
}

TEST(ByteReaders, ReadInsideAndGiveNoValuePastTheEnd) {
  // On 12 34 56 78 9A the little-endian read at 0 gives 0x3412 and the big-endian read gives
  // 0x1234. Offset 3 is the last start with two bytes left.
  const Bytes bytes = hex("12 34 56 78 9A");
  EXPECT_EQ(readLe16(bytes, 0), 0x3412);
  EXPECT_EQ(readBe16(bytes, 0), 0x1234);
  EXPECT_EQ(readLe16(bytes, 3), 0x9A78);
  EXPECT_EQ(readBe16(bytes, 3), 0x789A);
  EXPECT_EQ(readBe32(bytes, 1), 0x3456789AU);
  EXPECT_EQ(readByte(bytes, 4), 0x9A);

  // kHuge - 1 and kHuge make offset plus the read width wrap past zero, so these offsets catch a
  // bound check that wraps; the readers must still give no value.
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  for (const std::size_t offset : {std::size_t{4}, std::size_t{5}, std::size_t{100}, kHuge - 1, kHuge}) {
    EXPECT_FALSE(readLe16(bytes, offset)) << offset;
    EXPECT_FALSE(readBe16(bytes, offset)) << offset;
  }
  EXPECT_FALSE(readBe32(bytes, 2));
  EXPECT_FALSE(readBe32(bytes, kHuge - 2));
  EXPECT_FALSE(readByte(bytes, 5));
  EXPECT_FALSE(readLe16(Bytes{}, 0));
}

TEST(IntToBinText, BinaryDigitsMostSignificantFirst) {
  struct Case {
    std::uint32_t value;
    std::size_t width;
    const char* expected;
  };
  // Width only pads with leading zeros: 0x10000 needs 17 digits, so with width 16 all 17 are still
  // printed.
  const Case cases[] = {
      {0, 0, "0"},
      {1, 0, "1"},
      {5, 0, "101"},
      {32, 0, "100000"},
      {65535, 0, "1111111111111111"},
      {0, 16, "0000000000000000"},
      {32, 16, "0000000000100000"},
      {0x8001, 16, "1000000000000001"},
      {0x10000, 16, "10000000000000000"},  // never cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntToBinText(c.value, c.width), c.expected) << c.value << " width " << c.width;
  }
}

TEST(NumberParsing, AcceptsOnlyDigitsOfTheBaseUpToTheLimit) {
  // The limit is inclusive: 16777215 equals 0xFFFFFF and passes, while one more fails.
  EXPECT_EQ(parseDecimal("0", 10), 0U);
  EXPECT_EQ(parseDecimal("00100", 1000), 100U);
  EXPECT_EQ(parseDecimal("16777215", 0xFFFFFF), 0xFFFFFFU);
  EXPECT_FALSE(parseDecimal("16777216", 0xFFFFFF));
  EXPECT_FALSE(parseDecimal("99999999999999999999999", 0xFFFFFFFF));  // no overflow on the way
  EXPECT_FALSE(parseDecimal("", 10));
  EXPECT_FALSE(parseDecimal("1A", 1000));
  EXPECT_FALSE(parseDecimal("+1", 1000));
  EXPECT_EQ(parseHex("1a0", 0xFFFFFF), 0x1A0U);
  EXPECT_EQ(parseHex("FFFFFF", 0xFFFFFF), 0xFFFFFFU);
  EXPECT_FALSE(parseHex("1000000", 0xFFFFFF));
  EXPECT_FALSE(parseHex("1G", 0xFFFFFF));
}

}  // namespace
}  // namespace morvek::comm
