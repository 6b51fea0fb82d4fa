#pragma once
// The simulated PLC's device memory: the MC devices (bit devices such as X, Y, B, M, SM, TS are read
// in words of sixteen bits; word devices such as D, W, SD, R, ZR, TN hold words) and the Omron areas
// CIO, W, H and A. Omron's DM is the MC D device: one data memory seen by both protocols. Every word
// starts at 0. Thread-safe: any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvek::plcsim {

enum class Area : std::uint8_t {
  X, Y, B, W, D, Cio,
  M, L, F, V, SM, SD, R, ZR, TS, TC, TN, CS, CC, CN, SB, SW, DX, DY,
  OmronW, OmronH, OmronA,  // FINS work, holding and auxiliary areas (words)
};

struct DeviceAddress {
  Area area = Area::D;
  // For an MC device the device number as an MC frame carries it (the first bit of the word for a
  // bit device); for an Omron area the word address.
  std::uint32_t number = 0;
  bool operator==(const DeviceAddress&) const = default;
};

inline constexpr std::uint32_t kMaxMcDeviceNumber = 0xFFFFFF;
inline constexpr std::uint32_t kMaxCioWord = 0xFFFF;

// Mitsubishi names and bases: "D100", "M100", "SM400", "ZR10", "TN5" (decimal), "X1A0", "B7FF",
// "W1F", "SB10", "DX20" (hex); Omron areas in decimal: "CIO100", "D100" or "DM100" (DM is D),
// "WR10" (W), "H5" or "HR5", "A448" or "AR448". Letters in either case. This is the simulator's own
// naming, Mitsubishi style: a Keyence X1005 is X640 here.
std::optional<DeviceAddress> parseDeviceText(std::string_view text);
std::string deviceText(DeviceAddress address);

// MC device code (9C X, A8 D, 90 M, 91 SM, C2 TN, ...) of an area, and back.
std::optional<Area> areaOfMcCode(std::uint8_t code);
// FINS memory area code (word access: B0 CIO, 82 DM, B1 W, B2 H, B3 A) of an area.
std::optional<Area> areaOfFinsCode(std::uint8_t code);
bool isBitArea(Area area);
// A0..A447: the PLC's own words, refused to a FINS write.
bool isReadOnlyWord(DeviceAddress address);

// A value text: decimal or 0x hex, 0..65535.
std::optional<std::uint16_t> parseWordValue(std::string_view text);

// One "DEVICE=VALUE" line (spaces around the parts allowed), as in the memory file and on stdin.
struct Assignment {
  DeviceAddress address;
  std::uint16_t value = 0;
};
std::optional<Assignment> parseAssignment(std::string_view line);

class DeviceMemory {
 public:
  std::uint16_t read(DeviceAddress address) const;
  void write(DeviceAddress address, std::uint16_t value);

  // Consecutive words from head: a word device steps by one, a bit device by sixteen. A bit device
  // word may start at any bit: X1A5 holds the bits X1A5..X1B4.
  void readWords(DeviceAddress head, std::span<std::uint16_t> out) const;
  void writeWords(DeviceAddress head, std::span<const std::uint16_t> words);

  bool set(std::string_view device, std::uint16_t value);
  std::optional<std::uint16_t> get(std::string_view device) const;

  void clear();

 private:
  std::uint16_t readLocked(DeviceAddress address) const;
  void writeLocked(DeviceAddress address, std::uint16_t value);

  mutable std::mutex mutex_;
  // Word devices keyed by number; bit devices by their aligned sixteen-bit block (number / 16).
  std::unordered_map<std::uint64_t, std::uint16_t> words_;
};

}  // namespace morvek::plcsim
