/*
 * Exercises the simulator's device names and memory. parseDeviceText turns text such as D100 or
 * X1A0 into an area and number, and deviceText writes it back. The MC and FINS code tables map the
 * codes a frame carries to those areas. parseWordValue and parseAssignment read NAME=value lines.
 * DeviceMemory is then driven through single-word and consecutive-word reads and writes, the
 * text-named get and set, and concurrent use from four threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "plcsim/device_memory.h"

namespace morvek::plcsim {
namespace {

// Case folding and surrounding spaces are ignored. X, Y, B, W, SB and DX numbers are hexadecimal,
// while D, M, CIO and the Omron areas are decimal. W reaches 0xFFFFFF but D16777216 (0x1000000) is
// refused. CIO and H stop at 65535.
TEST(DeviceText, ParsesTheSimulatorsDeviceNames) {
  struct Case {
    const char* text;
    std::optional<DeviceAddress> address;
  };
  // "D1A" and "M1A" fail because their areas are decimal. "Q1" names no area, and "X" has no
  // number. DM, WR, H/HR and A/AR are alternative names for the same areas.
  const Case cases[] = {
      {"D100", DeviceAddress{Area::D, 100}},
      {"d100", DeviceAddress{Area::D, 100}},
      {"X1A0", DeviceAddress{Area::X, 0x1A0}},
      {"y0", DeviceAddress{Area::Y, 0}},
      {"B7FF", DeviceAddress{Area::B, 0x7FF}},
      {"W1F", DeviceAddress{Area::W, 0x1F}},
      {"CIO100", DeviceAddress{Area::Cio, 100}},
      {" cio7 ", DeviceAddress{Area::Cio, 7}},
      {"WFFFFFF", DeviceAddress{Area::W, 0xFFFFFF}},
      {"CIO65535", DeviceAddress{Area::Cio, 65535}},
      {"CIO65536", std::nullopt},
      {"D16777216", std::nullopt},
      {"D1A", std::nullopt},
      {"Q1", std::nullopt},
      // Mitsubishi's other devices, each in its base, and Omron's areas in decimal.
      {"M100", DeviceAddress{Area::M, 100}},
      {"sm400", DeviceAddress{Area::SM, 400}},
      {"SD10", DeviceAddress{Area::SD, 10}},
      {"ZR100000", DeviceAddress{Area::ZR, 100000}},
      {"R5", DeviceAddress{Area::R, 5}},
      {"TN5", DeviceAddress{Area::TN, 5}},
      {"CS16", DeviceAddress{Area::CS, 16}},
      {"SB1F", DeviceAddress{Area::SB, 0x1F}},
      {"DX10", DeviceAddress{Area::DX, 0x10}},
      {"M1A", std::nullopt},
      {"DM100", DeviceAddress{Area::D, 100}},
      {"WR10", DeviceAddress{Area::OmronW, 10}},
      {"H5", DeviceAddress{Area::OmronH, 5}},
      {"HR5", DeviceAddress{Area::OmronH, 5}},
      {"A448", DeviceAddress{Area::OmronA, 448}},
      {"AR448", DeviceAddress{Area::OmronA, 448}},
      {"H65536", std::nullopt},
      {"X", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Streaming the text into the failure message names the failing case.
    EXPECT_EQ(parseDeviceText(c.text), c.address) << "'" << c.text << "'";
    if (c.address) {
      // The round trip compares addresses, not text, so an alias such as "DM100" or "HR5" may come
      // back under another name as long as it parses to the same address.
      EXPECT_EQ(parseDeviceText(deviceText(*c.address)), c.address) << "round trip of " << c.text;
    }
  }
}

// The codes a frame carries, read on the PLC's side: each MC device code and FINS area code names
// its area, and a word of a bit device is sixteen points.
TEST(DeviceText, DeviceAndAreaCodes) {
  struct Case {
    std::uint8_t code;
    const char* device;  // the area, named as the memory file names it
    bool bits;
  };
  // Each MC device code, with the text name of its area and whether that area counts points (a
  // word being sixteen of them) rather than words.
  const Case mc[] = {
      {0x9C, "X0", true},   {0x9D, "Y0", true},   {0xA0, "B0", true},   {0xB4, "W0", false},  {0xA8, "D0", false},
      {0x90, "M0", true},   {0x92, "L0", true},   {0x93, "F0", true},   {0x94, "V0", true},   {0x91, "SM0", true},
      {0xA9, "SD0", false}, {0xAF, "R0", false},  {0xB0, "ZR0", false}, {0xC1, "TS0", true},  {0xC0, "TC0", true},
      {0xC2, "TN0", false}, {0xC4, "CS0", true},  {0xC3, "CC0", true},  {0xC5, "CN0", false}, {0xA1, "SB0", true},
      {0xB5, "SW0", false}, {0xA2, "DX0", true},  {0xA3, "DY0", true},
  };
  for (const Case& c : mc) {
    const auto area = areaOfMcCode(c.code);
    ASSERT_TRUE(area) << c.device;
    // Comparing against parseDeviceText ties the code table and the text parser together: a code
    // mapped to a different area than its name fails here.
    EXPECT_EQ(*area, parseDeviceText(c.device)->area) << c.device;
    EXPECT_EQ(isBitArea(*area), c.bits) << c.device;
  }
  // The FINS area codes, checked only for the area they map to.
  const Case fins[] = {{0xB0, "CIO0", false}, {0x82, "D0", false}, {0xB1, "WR0", false}, {0xB2, "H0", false},
                       {0xB3, "A0", false}};
  for (const Case& c : fins) {
    const auto area = areaOfFinsCode(c.code);
    ASSERT_TRUE(area) << c.device;
    EXPECT_EQ(*area, parseDeviceText(c.device)->area) << c.device;
  }
  // Codes with no mapping give an empty result rather than some default area.
  EXPECT_FALSE(areaOfMcCode(0xCC));  // Z, not served
  EXPECT_FALSE(areaOfFinsCode(0xA0));  // EM, not served
  // The read-only boundary of the A area lies between A447 and A448.
  EXPECT_TRUE(isReadOnlyWord(*parseDeviceText("A447")));
  EXPECT_FALSE(isReadOnlyWord(*parseDeviceText("A448")));
}

// parseWordValue takes decimal or 0x/0X hexadecimal within 0..65535. It refuses overflow, signs,
// empty text, a bare prefix, trailing letters and inner spaces.
TEST(DeviceText, AssignmentLinesAndValues) {
  EXPECT_EQ(parseWordValue("1234"), 1234);
  EXPECT_EQ(parseWordValue("0x00FF"), 0xFF);
  EXPECT_EQ(parseWordValue("0XffFF"), 0xFFFF);
  EXPECT_EQ(parseWordValue("65535"), 65535);
  for (const char* bad : {"65536", "-1", "", "0x", "0x10000", "12a", "1 2"}) {
    EXPECT_FALSE(parseWordValue(bad)) << bad;
  }
  // Spaces around the name, the '=' and the value are trimmed.
  const auto line = parseAssignment(" W1F = 0x00FF ");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->address, (DeviceAddress{Area::W, 0x1F}));
  EXPECT_EQ(line->value, 0xFF);
  // Refused are a missing '=', an empty value, an empty name, an unknown device, and a value over
  // sixteen bits.
  for (const char* bad : {"D100", "D100=", "=5", "Q1=1", "D100=70000"}) {
    EXPECT_FALSE(parseAssignment(bad)) << bad;
  }
}

// A word of a bit device is the sixteen points from its start, so words at different starts
// overlap.
TEST(DeviceMemory, BitDeviceWordsMayStartAtAnyBit) {
  DeviceMemory memory;
  memory.write({Area::X, 0x00}, 0xFFFF);
  // X0's word set X0..XF. The word at X8 has bits 0..7 from X8..XF (on) and bits 8..15 from
  // X10..X17 (off), which is 0x00FF.
  EXPECT_EQ(memory.read({Area::X, 0x08}), 0x00FF);  // X8..X17: high half of X0's word, then X10..X17 (off)
  memory.write({Area::X, 0x04}, 0x0000);             // clears X4..X13
  // Clearing X4..X13 leaves only X0..X3 of X0's word, which is 0x000F.
  EXPECT_EQ(memory.read({Area::X, 0x00}), 0x000F);
  memory.write({Area::X, 0x14}, 0xFFFF);             // X14..X23
  // The word at X10 has bits 0..3 from X10..X13 (cleared) and bits 4..15 from X14..X1F (set),
  // which is 0xFFF0. The word at X20 holds X20..X23 in its low bits, which is 0x000F.
  EXPECT_EQ(memory.read({Area::X, 0x10}), 0xFFF0);
  EXPECT_EQ(memory.read({Area::X, 0x20}), 0x000F);
  // Other areas and word devices are separate.
  EXPECT_EQ(memory.read({Area::Y, 0x00}), 0);
  memory.write({Area::D, 5}, 7);
  // Writing D5 leaves D4 alone, and W5 is a different area from D5.
  EXPECT_EQ(memory.read({Area::D, 4}), 0);
  EXPECT_EQ(memory.read({Area::W, 5}), 0);
}

// writeWords steps one word at a time in word areas and sixteen points at a time in bit areas, so
// the three words land on D10..D12 and on B20, B30 and B40.
TEST(DeviceMemory, ConsecutiveWordsStepByOneOrSixteen) {
  DeviceMemory memory;
  const std::uint16_t words[] = {0x8001, 0x0003, 0x1234};
  memory.writeWords({Area::D, 10}, words);
  memory.writeWords({Area::B, 0x20}, words);
  EXPECT_EQ(memory.get("D11"), 0x0003);
  EXPECT_EQ(memory.get("B30"), 0x0003);
  // B21's word takes B21..B2F from 0x8001 shifted down one, giving 0x4000, plus B30 (bit 0 of
  // 0x0003) in bit 15, giving 0x8000, for 0xC000 in all.
  EXPECT_EQ(memory.get("B21"), 0xC000);  // B21..B2F of 8001 (4000), then B30 of 0003 (8000)
  std::uint16_t read[3] = {};
  // readWords uses the same steps, so it returns exactly the words written.
  memory.readWords({Area::B, 0x20}, read);
  EXPECT_EQ(std::vector<std::uint16_t>(std::begin(read), std::end(read)),
            (std::vector<std::uint16_t>{0x8001, 0x0003, 0x1234}));
  // set reports false for an unknown name, and get returns no value for one.
  EXPECT_TRUE(memory.set("CIO9", 9));
  EXPECT_FALSE(memory.set("Q9", 9));
  EXPECT_EQ(memory.get("CIO9"), 9);
  EXPECT_FALSE(memory.get("Q9"));
}

// Each thread writes only its own D word and its own sixteen X points starting at t*16+3. These
// spans do not overlap, so each D word must end at its thread's last value, 499.
TEST(DeviceMemory, UsableFromSeveralThreads) {
  DeviceMemory memory;
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&memory, t] {
      for (std::uint16_t i = 0; i < 500; ++i) {
        memory.write({Area::D, t}, i);
        memory.read({Area::X, t * 16 + 3});
        memory.write({Area::X, t * 16 + 3}, i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::uint32_t t = 0; t < 4; ++t) EXPECT_EQ(memory.read({Area::D, t}), 499);
}

}  // namespace
}  // namespace morvek::plcsim
