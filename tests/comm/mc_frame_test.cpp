/*
 * Tests the MC frame functions. Read and write requests are compared byte for byte, malformed
 * device or write texts must give no frame, the probe reply must match exactly, and replies are
 * checked for announced length, word and end code. A device table test pins each maker's names,
 * codes, number bases and bit flags, and confirms the table holds no other entries. Frames are
 * compared through hex() and spaced(), so a failure prints the whole frame.
 */
#include <gtest/gtest.h>

#include "comm/mc_frame.h"

#include <iterator>
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;
using test::spaced;

constexpr auto M = McMaker::Mitsubishi;
constexpr auto K = McMaker::Keyence;
// Bytes 0..14 of every read request: subheader, local route, data length 12, timer, 0401, 0000.
constexpr const char* kReadHead = "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 ";

TEST(McReadRequest, WholeFrameForMitsubishiY0) {
  EXPECT_EQ(spaced(buildMcReadRequest(M, "Y0").value()),
            "50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 00 00 00 9D 01 00");
}

TEST(McReadRequest, DeviceNumberAndCodeForEachMakerAndLetter) {
  // Numbers are read in the device's base: D100 is 100 = 0x64, X1A0 stays 0x1A0, and ZR100000 is
  // 0x0186A0, written A0 86 01. Three bytes hold at most 0xFFFFFF, which WFFFFFF and D16777215
  // reach.
  struct Case {
    McMaker maker;
    const char* device;
    const char* bytes15to20;
  };
  // For the K maker's X and Y, one digit is the word itself. With more digits the last one is
  // dropped and the rest, read in decimal, is the word times 16: X1005 gives 100 × 16 = 0x640, X1
  // and X10 both give 0x10, and X10485759 gives 0xFFFFF0.
  const Case cases[] = {
      {M, "X1A0", "A0 01 00 9C 01 00"},
      {M, "D100", "64 00 00 A8 01 00"},
      {M, "W1F", "1F 00 00 B4 01 00"},
      {M, "D1000", "E8 03 00 A8 01 00"},
      {M, "D4095", "FF 0F 00 A8 01 00"},
      {M, "B7FF", "FF 07 00 A0 01 00"},
      {M, "Y0", "00 00 00 9D 01 00"},
      {M, "X1a0", "A0 01 00 9C 01 00"},       // hex digits in either case
      {M, "X00001A0", "A0 01 00 9C 01 00"},   // leading zeros do not count against the field
      {M, "WFFFFFF", "FF FF FF B4 01 00"},
      {M, "D16777215", "FF FF FF A8 01 00"},
      {K, "X1005", "40 06 00 9C 01 00"},
      {K, "D100", "64 00 00 A8 01 00"},
      {K, "X0", "00 00 00 9C 01 00"},
      {K, "X00", "00 00 00 9C 01 00"},
      {K, "Y5", "50 00 00 9D 01 00"},         // one digit is the word itself
      {K, "X1", "10 00 00 9C 01 00"},
      {K, "X10", "10 00 00 9C 01 00"},
      {K, "X100", "A0 00 00 9C 01 00"},
      {K, "X10485759", "F0 FF FF 9C 01 00"},  // word FFFFF, the largest before the × 16
      {K, "W1F", "1F 00 00 B4 01 00"},
      {K, "B10", "10 00 00 A0 01 00"},
      // Mitsubishi's other devices, each with its device code, in its base.
      {M, "M100", "64 00 00 90 01 00"},
      {M, "SM400", "90 01 00 91 01 00"},
      {M, "L16", "10 00 00 92 01 00"},
      {M, "F10", "0A 00 00 93 01 00"},
      {M, "V32", "20 00 00 94 01 00"},
      {M, "B10", "10 00 00 A0 01 00"},
      {M, "SB1F0", "F0 01 00 A1 01 00"},
      {M, "DX100", "00 01 00 A2 01 00"},
      {M, "DY1F", "1F 00 00 A3 01 00"},
      {M, "SD100", "64 00 00 A9 01 00"},
      {M, "R32767", "FF 7F 00 AF 01 00"},
      {M, "ZR100000", "A0 86 01 B0 01 00"},
      {M, "SW1F", "1F 00 00 B5 01 00"},
      {M, "TC10", "0A 00 00 C0 01 00"},
      {M, "TS10", "0A 00 00 C1 01 00"},
      {M, "TN10", "0A 00 00 C2 01 00"},
      {M, "CC10", "0A 00 00 C3 01 00"},
      {M, "CS10", "0A 00 00 C4 01 00"},
      {M, "CN10", "0A 00 00 C5 01 00"},
  };
  for (const Case& c : cases) {
    const auto request = buildMcReadRequest(c.maker, c.device);
    // ASSERT_TRUE leaves the test at the first device with no frame, so *request is never read
    // from an empty optional.
    ASSERT_TRUE(request) << c.device;
    EXPECT_EQ(*request, hex(std::string(kReadHead) + c.bytes15to20))
        << (c.maker == M ? "Mitsubishi " : "Keyence ") << c.device << ": " << spaced(*request);
  }
}

TEST(McReadRequest, NoFrameForDevicesNoFieldCanCarry) {
  struct Case {
    McMaker maker;
    const char* device;
  };
  // These are rejected: unknown or lower-case names, empty numbers, digits outside the base,
  // spaces, signs or dots, and numbers over three bytes. The last include X1000000, D16777216 and
  // the K maker's X10485760, whose word 0x100000 times 16 overflows. Names only the M maker has
  // are refused for K, and T10 and C10 fail because only the two-letter T and C names exist.
  const Case cases[] = {
      {M, ""},          {M, "Q5"},        {M, "d100"},        {M, "D"},          {M, "D1A"},
      {M, "X1000000"},  {M, "D16777216"}, {M, "XG"},          {M, "W-1"},        {M, "D 1"},
      {K, "X1A"},       {K, "X10485760"}, {K, "Y"},           {K, "X5A"},        {K, "D12.3"},
      {M, "SM"},        {M, "S10"},       {M, "M1A"},         {M, "ZR1F"},       {M, "sm10"},
      {M, "T10"},       {M, "C10"},       {K, "M100"},        {K, "SM400"},      {K, "R10"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(buildMcReadRequest(c.maker, c.device)) << c.device;
  }
}

TEST(McWriteRequest, ConvertsWriteDeviceNumberToSixHexDigits) {
  struct Case {
    McMaker maker;
    char letter;
    const char* number;
    std::optional<std::string> expected;
  };
  // The number text is read in the device's base and written as six upper-case hex digits. M 'D'
  // "10" gives 10 = "00000A", M 'X' "1A0" stays "0001A0", and K 'X' "1005" gives 100 × 16 =
  // "000640".
  const Case cases[] = {
      {M, 'D', "10", "00000A"},     {M, 'D', "100", "000064"},  {M, 'X', "1A0", "0001A0"},
      {M, 'W', "FFFFFF", "FFFFFF"}, {K, 'X', "00", "000000"},   {K, 'X', "1005", "000640"},
      {K, 'Y', "5", "000050"},      {K, 'D', "4095", "000FFF"}, {M, 'D', "1A", std::nullopt},
      {K, 'X', "1A", std::nullopt}, {M, 'Q', "1", std::nullopt}, {M, 'X', "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convertWriteDeviceNumber(c.maker, c.letter, c.number), c.expected) << c.letter << c.number;
  }
}

TEST(McWriteRequest, BuildsTheFrameFromTheWriteTexts) {
  struct Case {
    const char* name;
    const char* number;
    const char* code;
    const char* data;
    const char* expected;
  };
  // A write announces 0x0E = 14, the read's 12 plus two data bytes, uses command 01 14 and appends
  // the data text as bytes. "3412" becomes 34 12, which is 0x1234 low byte first. Short number
  // text such as "1A0" is padded to three bytes.
  const Case cases[] = {
      {"0x1234 to D10", "00000A", "A8", "3412",
       "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 0A 00 00 A8 01 00 34 12"},
      {"32 to D100", "000064", "A8", "2000",
       "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 64 00 00 A8 01 00 20 00"},
      {"X1A0, short number text", "1A0", "9C", "0100",
       "50 00 00 FF FF 03 00 0E 00 00 00 01 14 00 00 A0 01 00 9C 01 00 01 00"},
  };
  for (const Case& c : cases) {
    const auto request = buildMcWriteRequest(c.number, c.code, c.data);
    ASSERT_TRUE(request) << c.name;
    EXPECT_EQ(*request, hex(c.expected)) << c.name << ": " << spaced(*request);
  }
}

TEST(McWriteRequest, NoFrameFromMalformedWriteTexts) {
  struct Case {
    const char* number;
    const char* code;
    const char* data;
  };
  // In these cases the number text must have one to six hex digits, the code exactly two hex
  // digits and the data exactly four hex digits.
  const Case cases[] = {
      {"1000000", "A8", "3412"},  // seven digits
      {"", "A8", "3412"},          {"00000G", "A8", "3412"}, {"00000A", "A", "3412"},
      {"00000A", "Q", "3412"},     // an unknown letter stays a letter in WriteDeviceCode
      {"00000A", "A8", "341"},     {"00000A", "A8", "34120"}, {"00000A", "A8", "GG00"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(buildMcWriteRequest(c.number, c.code, c.data)) << c.number << " " << c.code << " " << c.data;
  }
}

TEST(McWriteRequest, SeveralWordsExtendTheLengthAndPoints) {
  const std::uint16_t words[] = {0x1234, 0xABCD};
  // Two words make the length 12 + 4 = 16 (0x10) and the point count 2, with each word low byte
  // first.
  EXPECT_EQ(spaced(buildMcWriteRequest(McDevice{mc::kCodeW, 0x10}, words)),
            "50 00 00 FF FF 03 00 10 00 00 00 01 14 00 00 10 00 00 B4 02 00 34 12 CD AB");
}

TEST(McProbe, RequestAndExpectedReplyBytes) {
  // The probe request announces 6 but carries nine bytes after byte 8. Its reply announces 0x0B,
  // giving 9 + 11 = 20 bytes, with end code 0xC059 at bytes 9..10.
  EXPECT_EQ(probeMcRequest(), hex("50 00 00 FF FF 03 00 06 00 00 00 06 19 00 00 00 01 00"));
  EXPECT_EQ(probeMcExpectedReply(), hex("D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 06 19 00 00"));
}

TEST(McProbe, ReplyMatchesOnlyExactlyOverUdpAndAfterCuttingOverTcp) {
  const Bytes exact = probeMcExpectedReply();
  Bytes twoExtra = exact;
  twoExtra.insert(twoExtra.end(), {0xAA, 0xBB});
  Bytes oneWrong = exact;
  // Byte 10 is the high byte of the end code, so this turns C059 into C159.
  oneWrong[10] = 0xC1;
  const Bytes short19(exact.begin(), exact.end() - 1);
  Bytes longerAnnounced = exact;  // announces 12 and carries 21 bytes: not the expected reply
  longerAnnounced[7] = 0x0C;
  longerAnnounced.push_back(0x00);

  struct Case {
    const char* name;
    Bytes reply;
    bool overTcp;
    bool matches;
  };
  // Over TCP the reply is first cut to its announced length, so extra trailing bytes still match;
  // over UDP the bytes must be exactly the expected ones. A changed end-code byte, a missing byte
  // or a different announced length never matches.
  const Case cases[] = {
      {"exact, UDP", exact, false, true},
      {"exact, TCP", exact, true, true},
      {"two extra bytes, TCP", twoExtra, true, true},
      {"two extra bytes, UDP", twoExtra, false, false},
      {"one byte differs, TCP", oneWrong, true, false},
      {"19 bytes, TCP", short19, true, false},
      {"19 bytes, UDP", short19, false, false},
      {"announces more, TCP", longerAnnounced, true, false},
      {"nothing, TCP", Bytes{}, true, false},
      {"nothing, UDP", Bytes{}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isProbeMcReply(c.reply, c.overTcp), c.matches) << c.name;
  }
}

TEST(McReply, AnnouncedLengthAndCut) {
  const Bytes reply = hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30 AA BB");
  // The announced length is 9 plus the little-endian count at bytes 7..8: 9 + 4 = 13, so the two
  // trailing bytes are cut. With only 8 bytes the count is incomplete and there is no length.
  EXPECT_EQ(mcAnnouncedLength(reply), 13U);
  EXPECT_EQ(cutToAnnouncedMcLength(reply), hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30"));
  const Bytes partial = hex("D0 00 00 FF FF 03 00 04 00 00 00");
  EXPECT_EQ(cutToAnnouncedMcLength(partial), partial);  // shorter than announced: left as it is
  EXPECT_FALSE(mcAnnouncedLength(hex("D0 00 00 FF FF 03 00 04")));
  EXPECT_EQ(cutToAnnouncedMcLength(hex("D0 00")), hex("D0 00"));
}

TEST(McReply, ResponseWordIsBytes11And12WhateverTheEndCode) {
  // The word is bytes 11..12 low byte first, so 39 30 gives 0x3039 = 12345. mcEndCode reads bytes
  // 9..10 the same way, so 59 C0 gives 0xC059.
  EXPECT_EQ(mcResponseWord(hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30")), 12345);
  // An error reply shows its error information (network 00, PC FF) as the value.
  EXPECT_EQ(mcResponseWord(hex("D0 00 00 FF FF 03 00 0B 00 51 C0 00 FF FF 03 00 01 04 00 00")), 0xFF00);
  EXPECT_FALSE(mcResponseWord(hex("D0 00 00 FF FF 03 00 04 00 00 00 39")));
  EXPECT_FALSE(mcResponseWord(Bytes{}));
  EXPECT_EQ(mcEndCode(hex("D0 00 00 FF FF 03 00 0B 00 59 C0")), 0xC059);
}

TEST(McReply, StrictCheckTellsValueFromFaults) {
  struct Case {
    const char* name;
    const char* reply;
    bool expectWord;
    ReplyFault fault;
    std::uint16_t endCode;
    std::optional<std::uint16_t> word;
  };
  // A subheader of 50 instead of D0 gives NotAReply, and a nonzero end code gives ErrorEndCode
  // with the code and no word. An announced length too short for the expected word, or fewer bytes
  // than announced, gives Incomplete. A read reply announcing two words gives OtherRequest.
  // endCode stays 0 except for the error reply.
  const Case cases[] = {
      {"read reply", "D0 00 00 FF FF 03 00 04 00 00 00 39 30", true, ReplyFault::None, 0, 12345},
      {"write reply", "D0 00 00 FF FF 03 00 02 00 00 00", false, ReplyFault::None, 0, std::nullopt},
      {"error reply", "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 01 04 00 00", true,
       ReplyFault::ErrorEndCode, 0xC059, std::nullopt},
      {"request echoed", "50 00 00 FF FF 03 00 04 00 00 00 39 30", true, ReplyFault::NotAReply, 0, std::nullopt},
      {"data word missing", "D0 00 00 FF FF 03 00 04 00 00 00", true, ReplyFault::Incomplete, 0, std::nullopt},
      {"half the word", "D0 00 00 FF FF 03 00 04 00 00 00 39", true, ReplyFault::Incomplete, 0, std::nullopt},
      {"write reply to a read", "D0 00 00 FF FF 03 00 02 00 00 00", true, ReplyFault::Incomplete, 0, std::nullopt},
      {"two words to a read", "D0 00 00 FF FF 03 00 06 00 00 00 39 30 01 00", true, ReplyFault::OtherRequest, 0,
       std::nullopt},
      {"length 1", "D0 00 00 FF FF 03 00 01 00 00", true, ReplyFault::Incomplete, 0, std::nullopt},
      {"header only", "D0 00 00 FF FF 03 00", true, ReplyFault::Incomplete, 0, std::nullopt},
      {"nothing", "", true, ReplyFault::Incomplete, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const ReplyCheck check = checkMcReply(hex(c.reply), c.expectWord);
    EXPECT_EQ(check.fault, c.fault) << c.name;
    EXPECT_EQ(check.endCode, c.endCode) << c.name;
    EXPECT_EQ(check.word, c.word) << c.name;
  }
}

TEST(McDeviceCode, TableAndTextForm) {
  // The code byte comes back as two upper-case hex digits; an unknown or lower-case letter gives
  // none.
  EXPECT_EQ(mcDeviceCodeText('X'), "9C");
  EXPECT_EQ(mcDeviceCodeText('Y'), "9D");
  EXPECT_EQ(mcDeviceCodeText('D'), "A8");
  EXPECT_EQ(mcDeviceCodeText('B'), "A0");
  EXPECT_EQ(mcDeviceCodeText('W'), "B4");
  EXPECT_EQ(mcDeviceCodeText('M'), "90");
  EXPECT_FALSE(mcDeviceCodeText('Q'));
  EXPECT_FALSE(mcDeviceCode('x'));
}

// The whole device table: every name of each maker, its code and base, and which devices count bits.
TEST(McDeviceCode, EveryDeviceOfEachMaker) {
  struct Case {
    McMaker maker;
    const char* name;
    std::uint8_t code;
    int base;
    bool bits;
  };
  // base is the number base of the device's digits and bits marks bit devices. The K maker's X and
  // Y are decimal here, while the M maker's are hex.
  const Case cases[] = {
      {M, "X", 0x9C, 16, true},   {M, "Y", 0x9D, 16, true},   {M, "B", 0xA0, 16, true},   {M, "W", 0xB4, 16, false},
      {M, "D", 0xA8, 10, false},  {M, "M", 0x90, 10, true},   {M, "L", 0x92, 10, true},   {M, "F", 0x93, 10, true},
      {M, "V", 0x94, 10, true},   {M, "SM", 0x91, 10, true},  {M, "SD", 0xA9, 10, false}, {M, "R", 0xAF, 10, false},
      {M, "ZR", 0xB0, 10, false}, {M, "TS", 0xC1, 10, true},  {M, "TC", 0xC0, 10, true},  {M, "TN", 0xC2, 10, false},
      {M, "CS", 0xC4, 10, true},  {M, "CC", 0xC3, 10, true},  {M, "CN", 0xC5, 10, false}, {M, "SB", 0xA1, 16, true},
      {M, "SW", 0xB5, 16, false}, {M, "DX", 0xA2, 16, true},  {M, "DY", 0xA3, 16, true},
      {K, "X", 0x9C, 10, true},   {K, "Y", 0x9D, 10, true},   {K, "B", 0xA0, 16, true},   {K, "W", 0xB4, 16, false},
      {K, "D", 0xA8, 10, false},
  };
  std::size_t mitsubishi = 0;
  for (const Case& c : cases) {
    const McDeviceKind* kind = mcDeviceKindNamed(c.maker, c.name);
    ASSERT_TRUE(kind) << c.name;
    EXPECT_EQ(kind->code, c.code) << c.name;
    EXPECT_EQ(kind->base, c.base) << c.name;
    EXPECT_EQ(kind->bitDevice, c.bits) << c.name;
    if (c.maker == M) {
      EXPECT_EQ(isMcBitDevice(c.code), c.bits) << c.name;
      ++mitsubishi;
    }
  }
  // Counting the listed rows against mcDeviceKinds catches any table entry missing from this list:
  // 23 for M and 5 for K.
  EXPECT_EQ(mcDeviceKinds(M).size(), mitsubishi);
  EXPECT_EQ(mcDeviceKinds(K).size(), std::size(cases) - mitsubishi);
  // The longest name wins; a one-letter name followed by a digit of its base is never a longer name.
  EXPECT_EQ(findMcDeviceKind(M, "DX10")->name, "DX");
  EXPECT_EQ(findMcDeviceKind(M, "D10")->name, "D");
  // "BA" goes to B because A is a hex digit in B's base and no device is named BA.
  EXPECT_EQ(findMcDeviceKind(M, "BA")->name, "B");
  // "S" alone begins SM, SD, SB and SW, while "SM" begins no longer name. The K maker has no name
  // starting with S.
  EXPECT_TRUE(isMcDeviceNameBeginning(M, "S"));
  EXPECT_FALSE(isMcDeviceNameBeginning(M, "SM"));
  EXPECT_FALSE(isMcDeviceNameBeginning(K, "S"));
}

}  // namespace
}  // namespace morvek::comm
