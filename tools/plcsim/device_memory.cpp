/*
 * Holds the simulator's device memory and the text and code lookups for its areas, all driven by
 * one table of names. parseDeviceText picks the longest name prefix and reads the number in that
 * entry's base, and deviceText does the reverse using the first entry for an area. Storage is one
 * hash map keyed by area and number. A bit device is kept as aligned sixteen-bit blocks, so a word
 * starting at an unaligned bit is read from, or written into, two neighbouring blocks. The public
 * read and write methods take the mutex and call the Locked helpers, and the multi-word methods
 * hold the lock once for the whole span.
 */
#include "plcsim/device_memory.h"

#include <cctype>

#include "comm/frame_bytes.h"

namespace morvek::plcsim {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The area goes in bits 32 and up and the index in the low 32 bits, so equal numbers in different
// areas never share a key.
std::uint64_t key(Area area, std::uint32_t index) { return (std::uint64_t{static_cast<std::uint8_t>(area)} << 32) | index; }

// The simulator's own table of names, decoded independently of the panel's.
struct AreaName {
  std::string_view name;
  Area area;
  // Base of the number after the name: 16 or 10.
  int base;
  std::uint8_t mcCode;    // 0: no MC device
  std::uint8_t finsCode;  // 0: no FINS area
  // True for bit devices, whose storage is in sixteen-bit blocks.
  bool bits;
};

constexpr AreaName kAreas[] = {
    {"X", Area::X, 16, 0x9C, 0, true},        {"Y", Area::Y, 16, 0x9D, 0, true},
    {"B", Area::B, 16, 0xA0, 0, true},        {"W", Area::W, 16, 0xB4, 0, false},
    {"D", Area::D, 10, 0xA8, 0x82, false},    {"CIO", Area::Cio, 10, 0, 0xB0, false},
    {"M", Area::M, 10, 0x90, 0, true},        {"L", Area::L, 10, 0x92, 0, true},
    {"F", Area::F, 10, 0x93, 0, true},        {"V", Area::V, 10, 0x94, 0, true},
    {"SM", Area::SM, 10, 0x91, 0, true},      {"SD", Area::SD, 10, 0xA9, 0, false},
    {"R", Area::R, 10, 0xAF, 0, false},       {"ZR", Area::ZR, 10, 0xB0, 0, false},
    {"TS", Area::TS, 10, 0xC1, 0, true},      {"TC", Area::TC, 10, 0xC0, 0, true},
    {"TN", Area::TN, 10, 0xC2, 0, false},     {"CS", Area::CS, 10, 0xC4, 0, true},
    {"CC", Area::CC, 10, 0xC3, 0, true},      {"CN", Area::CN, 10, 0xC5, 0, false},
    {"SB", Area::SB, 16, 0xA1, 0, true},      {"SW", Area::SW, 16, 0xB5, 0, false},
    {"DX", Area::DX, 16, 0xA2, 0, true},      {"DY", Area::DY, 16, 0xA3, 0, true},
    {"WR", Area::OmronW, 10, 0, 0xB1, false}, {"H", Area::OmronH, 10, 0, 0xB2, false},
    {"A", Area::OmronA, 10, 0, 0xB3, false},
    // Second spellings, read but never written.
    {"DM", Area::D, 10, 0xA8, 0x82, false},   {"HR", Area::OmronH, 10, 0, 0xB2, false},
    {"AR", Area::OmronA, 10, 0, 0xB3, false},
};

// Returns the first entry for an area, so deviceText uses the primary spelling, for example "D"
// rather than "DM".
const AreaName* entryOf(Area area) {
  for (const AreaName& entry : kAreas) {
    if (entry.area == area) return &entry;
  }
  return nullptr;
}

std::uint32_t largestNumber(Area area) {
  const AreaName* entry = entryOf(area);
  // Areas with a FINS code but no MC code (CIO, WR, H, A and their second spellings) stop at
  // 0xFFFF; every other area, D included, allows up to 0xFFFFFF.
  return entry && entry->finsCode != 0 && entry->mcCode == 0 ? kMaxCioWord : kMaxMcDeviceNumber;
}

}  // namespace

std::optional<DeviceAddress> parseDeviceText(std::string_view text) {
  const std::string device = upper(trim(text));
  const AreaName* best = nullptr;
  for (const AreaName& entry : kAreas) {
    // The longest matching name wins, so "DX20" is DX rather than D, and "HR5" is HR rather than
    // H.
    if (device.rfind(entry.name, 0) == 0 && (!best || entry.name.size() > best->name.size())) best = &entry;
  }
  if (!best) return std::nullopt;
  const std::string_view number = std::string_view(device).substr(best->name.size());
  // The bound depends on the area: "CIO70000" fails while "D70000" passes.
  const auto value = best->base == 10 ? comm::parseDecimal(number, largestNumber(best->area))
                                      : comm::parseHex(number, largestNumber(best->area));
  if (!value) return std::nullopt;
  return DeviceAddress{best->area, *value};
}

std::string deviceText(DeviceAddress address) {
  const AreaName* entry = entryOf(address.area);
  if (!entry) return {};
  std::string text(entry->name);
  if (entry->base == 10) return text + std::to_string(address.number);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  std::uint32_t n = address.number;
  // A do-while loop, so number 0 still yields one digit; 0x1A0 in X gives "X1A0".
  do {
    digits.insert(digits.begin(), kDigits[n & 0xF]);
    n >>= 4;
  } while (n != 0);
  return text + digits;
}

std::optional<Area> areaOfMcCode(std::uint8_t code) {
  // 0 marks "no code" in the table, so it must not match.
  if (code == 0) return std::nullopt;
  for (const AreaName& entry : kAreas) {
    // D and DM share codes, so the first match returns D either way. 0xB0 is both ZR's MC code and
    // CIO's FINS code, but the two lookups search different columns.
    if (entry.mcCode == code) return entry.area;
  }
  return std::nullopt;
}

std::optional<Area> areaOfFinsCode(std::uint8_t code) {
  if (code == 0) return std::nullopt;
  for (const AreaName& entry : kAreas) {
    if (entry.finsCode == code) return entry.area;
  }
  return std::nullopt;
}

bool isBitArea(Area area) {
  const AreaName* entry = entryOf(area);
  return entry && entry->bits;
}

bool isReadOnlyWord(DeviceAddress address) { return address.area == Area::OmronA && address.number < 448; }

std::optional<std::uint16_t> parseWordValue(std::string_view text) {
  text = trim(text);
  std::optional<std::uint32_t> value;
  // The 0x prefix needs at least one digit after it, so a bare "0x" goes to the decimal parse.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = comm::parseHex(text.substr(2), 0xFFFF);
  } else {
    value = comm::parseDecimal(text, 0xFFFF);
  }
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<Assignment> parseAssignment(std::string_view line) {
  // Splits at the first '='; both halves are trimmed by the parsers they go to.
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto address = parseDeviceText(line.substr(0, equals));
  const auto value = parseWordValue(line.substr(equals + 1));
  if (!address || !value) return std::nullopt;
  return Assignment{*address, *value};
}

std::uint16_t DeviceMemory::readLocked(DeviceAddress address) const {
  const auto find = [this](Area area, std::uint32_t index) -> std::uint32_t {
    const auto it = words_.find(key(area, index));
    // A word never written reads as 0.
    return it == words_.end() ? 0U : it->second;
  };
  if (!isBitArea(address.area)) return static_cast<std::uint16_t>(find(address.area, address.number));
  const std::uint32_t block = address.number / 16;
  const std::uint32_t shift = address.number % 16;
  // An aligned bit address reads its block as it is stored.
  if (shift == 0) return static_cast<std::uint16_t>(find(address.area, block));
  // For X1A5, block 0x1A and shift 5: bits 5..15 of block 0x1A become bits 0..10, and bits 0..4 of
  // block 0x1B become bits 11..15. The cast drops the surplus high bits.
  const std::uint32_t low = find(address.area, block) >> shift;
  const std::uint32_t high = find(address.area, block + 1) << (16 - shift);
  return static_cast<std::uint16_t>(low | high);
}

void DeviceMemory::writeLocked(DeviceAddress address, std::uint16_t value) {
  if (!isBitArea(address.area)) {
    words_[key(address.area, address.number)] = value;
    return;
  }
  const std::uint32_t block = address.number / 16;
  const std::uint32_t shift = address.number % 16;
  if (shift == 0) {
    words_[key(address.area, block)] = value;
    return;
  }
  // The word spans two blocks: its low bits go to the top of the first, its high bits to the bottom
  // of the second.
  std::uint16_t& first = words_[key(address.area, block)];
  // The mask keeps the bits below the start bit in the first block, and its complement keeps the
  // bits above the spill in the second block. For shift 5, bits 0..4 of the first block stay and
  // bits 5..15 of the second block stay.
  const auto firstKeep = static_cast<std::uint16_t>((1U << shift) - 1U);
  first = static_cast<std::uint16_t>((first & firstKeep) | (static_cast<std::uint32_t>(value) << shift));
  std::uint16_t& second = words_[key(address.area, block + 1)];
  second = static_cast<std::uint16_t>((second & ~firstKeep) | (value >> (16 - shift)));
}

std::uint16_t DeviceMemory::read(DeviceAddress address) const {
  // The std::mutex is not recursive, so the Locked helpers exist to let the multi-word methods
  // avoid locking again.
  const std::lock_guard lock(mutex_);
  return readLocked(address);
}

void DeviceMemory::write(DeviceAddress address, std::uint16_t value) {
  const std::lock_guard lock(mutex_);
  writeLocked(address, value);
}

void DeviceMemory::readWords(DeviceAddress head, std::span<std::uint16_t> out) const {
  // A bit device advances sixteen bit numbers per word, so X1A5 followed by two words reads from
  // X1A5 and X1B5.
  const std::uint32_t step = isBitArea(head.area) ? 16 : 1;
  // Holding the lock across the loop makes the whole span one consistent snapshot.
  const std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = readLocked({head.area, head.number + static_cast<std::uint32_t>(i) * step});
  }
}

void DeviceMemory::writeWords(DeviceAddress head, std::span<const std::uint16_t> words) {
  const std::uint32_t step = isBitArea(head.area) ? 16 : 1;
  const std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < words.size(); ++i) {
    writeLocked({head.area, head.number + static_cast<std::uint32_t>(i) * step}, words[i]);
  }
}

// False when the name does not parse; memory is then untouched.
bool DeviceMemory::set(std::string_view device, std::uint16_t value) {
  const auto address = parseDeviceText(device);
  if (!address) return false;
  write(*address, value);
  return true;
}

std::optional<std::uint16_t> DeviceMemory::get(std::string_view device) const {
  const auto address = parseDeviceText(device);
  if (!address) return std::nullopt;
  return read(*address);
}

void DeviceMemory::clear() {
  const std::lock_guard lock(mutex_);
  words_.clear();
}

}  // namespace morvek::plcsim
