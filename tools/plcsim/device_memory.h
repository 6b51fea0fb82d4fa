#pragma once
// The simulated PLC's device memory: X, Y, B (bit devices, read in words of sixteen bits), W, D
// (word devices) and the Omron CIO area. Every word starts at 0. Thread-safe: any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvek::plcsim {

enum class Area : std::uint8_t { X, Y, B, W, D, Cio };

struct DeviceAddress {
  Area area = Area::D;
  // For X, Y, B, W and D the device number as an MC frame carries it (the first bit of the word for
  // X, Y and B); for CIO the word address.
  std::uint32_t number = 0;
  bool operator==(const DeviceAddress&) const = default;
};

inline constexpr std::uint32_t kMaxMcDeviceNumber = 0xFFFFFF;
inline constexpr std::uint32_t kMaxCioWord = 0xFFFF;

// "D100" (decimal), "X1A0", "Y0", "B7FF", "W1F" (hex), "CIO100" (decimal); letters in either case.
// This is the simulator's own naming, Mitsubishi style: a Keyence X1005 is X640 here.
std::optional<DeviceAddress> parseDeviceText(std::string_view text);
std::string deviceText(DeviceAddress address);

// MC device code (9C, 9D, A0, B4, A8) of an area, and back.
std::optional<Area> areaOfMcCode(std::uint8_t code);
bool isBitArea(Area area);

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
