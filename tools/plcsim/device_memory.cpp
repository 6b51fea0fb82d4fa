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

std::uint64_t key(Area area, std::uint32_t index) { return (std::uint64_t{static_cast<std::uint8_t>(area)} << 32) | index; }

}  // namespace

std::optional<DeviceAddress> parseDeviceText(std::string_view text) {
  const std::string device = upper(trim(text));
  if (device.rfind("CIO", 0) == 0) {
    const auto word = comm::parseDecimal(std::string_view(device).substr(3), kMaxCioWord);
    if (!word) return std::nullopt;
    return DeviceAddress{Area::Cio, *word};
  }
  if (device.empty()) return std::nullopt;
  const std::string_view number = std::string_view(device).substr(1);
  Area area{};
  switch (device.front()) {
    case 'X': area = Area::X; break;
    case 'Y': area = Area::Y; break;
    case 'B': area = Area::B; break;
    case 'W': area = Area::W; break;
    case 'D': area = Area::D; break;
    default: return std::nullopt;
  }
  const auto value = area == Area::D ? comm::parseDecimal(number, kMaxMcDeviceNumber)
                                     : comm::parseHex(number, kMaxMcDeviceNumber);
  if (!value) return std::nullopt;
  return DeviceAddress{area, *value};
}

std::string deviceText(DeviceAddress address) {
  static constexpr const char* kPrefix[] = {"X", "Y", "B", "W", "D", "CIO"};
  std::string text = kPrefix[static_cast<int>(address.area)];
  if (address.area == Area::D || address.area == Area::Cio) return text + std::to_string(address.number);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  std::uint32_t n = address.number;
  do {
    digits.insert(digits.begin(), kDigits[n & 0xF]);
    n >>= 4;
  } while (n != 0);
  return text + digits;
}

std::optional<Area> areaOfMcCode(std::uint8_t code) {
  switch (code) {
    case 0x9C: return Area::X;
    case 0x9D: return Area::Y;
    case 0xA0: return Area::B;
    case 0xB4: return Area::W;
    case 0xA8: return Area::D;
    default: return std::nullopt;
  }
}

bool isBitArea(Area area) { return area == Area::X || area == Area::Y || area == Area::B; }

std::optional<std::uint16_t> parseWordValue(std::string_view text) {
  text = trim(text);
  std::optional<std::uint32_t> value;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    value = comm::parseHex(text.substr(2), 0xFFFF);
  } else {
    value = comm::parseDecimal(text, 0xFFFF);
  }
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<Assignment> parseAssignment(std::string_view line) {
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
    return it == words_.end() ? 0U : it->second;
  };
  if (!isBitArea(address.area)) return static_cast<std::uint16_t>(find(address.area, address.number));
  const std::uint32_t block = address.number / 16;
  const std::uint32_t shift = address.number % 16;
  if (shift == 0) return static_cast<std::uint16_t>(find(address.area, block));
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
  const auto firstKeep = static_cast<std::uint16_t>((1U << shift) - 1U);
  first = static_cast<std::uint16_t>((first & firstKeep) | (static_cast<std::uint32_t>(value) << shift));
  std::uint16_t& second = words_[key(address.area, block + 1)];
  second = static_cast<std::uint16_t>((second & ~firstKeep) | (value >> (16 - shift)));
}

std::uint16_t DeviceMemory::read(DeviceAddress address) const {
  const std::lock_guard lock(mutex_);
  return readLocked(address);
}

void DeviceMemory::write(DeviceAddress address, std::uint16_t value) {
  const std::lock_guard lock(mutex_);
  writeLocked(address, value);
}

void DeviceMemory::readWords(DeviceAddress head, std::span<std::uint16_t> out) const {
  const std::uint32_t step = isBitArea(head.area) ? 16 : 1;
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
