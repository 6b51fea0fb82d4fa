/*
 * Holds the device tables of the two MC makers and the Omron area table, and answers look-ups by
 * scanning them in order. The MC look-ups pick the maker's table, then match by longest prefix, by
 * exact name or by proper beginning of a name. The FINS look-ups find the area from the text's
 * start, and parseFinsWord then reads the rest as a decimal address.
 */
#include "comm/device_kinds.h"

#include "comm/frame_bytes.h"

namespace morvek::comm {

namespace {

// Device codes of the MC protocol's 3E binary frames; numbers of X, Y, B, W, SB, SW, DX and DY are
// hexadecimal, all others decimal.
constexpr McDeviceKind kMitsubishiDevices[] = {
    {"X", 0x9C, 16, true},   {"Y", 0x9D, 16, true},   {"B", 0xA0, 16, true},   {"W", 0xB4, 16, false},
    {"D", 0xA8, 10, false},  {"M", 0x90, 10, true},   {"L", 0x92, 10, true},   {"F", 0x93, 10, true},
    {"V", 0x94, 10, true},   {"SM", 0x91, 10, true},  {"SD", 0xA9, 10, false}, {"R", 0xAF, 10, false},
    {"ZR", 0xB0, 10, false}, {"TS", 0xC1, 10, true},  {"TC", 0xC0, 10, true},  {"TN", 0xC2, 10, false},
    {"CS", 0xC4, 10, true},  {"CC", 0xC3, 10, true},  {"CN", 0xC5, 10, false}, {"SB", 0xA1, 16, true},
    {"SW", 0xB5, 16, false}, {"DX", 0xA2, 16, true},  {"DY", 0xA3, 16, true},
};

// Keyence's own devices under the same codes; X and Y count channels (see mcDeviceNumber).
constexpr McDeviceKind kKeyenceDevices[] = {
    {"X", 0x9C, 10, true}, {"Y", 0x9D, 10, true}, {"B", 0xA0, 16, true},
    {"W", 0xB4, 16, false}, {"D", 0xA8, 10, false},
};

// CIO must stay the first entry: findFinsAreaKind returns element 0 for a text starting with a
// digit, and its empty name consumes no characters before the address.
constexpr FinsAreaKind kFinsAreas[] = {
    {"", fins::kAreaCio},        {"D", fins::kAreaDm},          {"W", fins::kAreaWork},
    {"H", fins::kAreaHolding},   {"A", fins::kAreaAuxiliary},
};

}  // namespace

std::span<const McDeviceKind> mcDeviceKinds(McMaker maker) {
  // Any maker other than Keyence, Mitsubishi included, gets the Mitsubishi table.
  if (maker == McMaker::Keyence) return kKeyenceDevices;
  return kMitsubishiDevices;
}

const McDeviceKind* findMcDeviceKind(McMaker maker, std::string_view text) {
  const McDeviceKind* best = nullptr;
  for (const McDeviceKind& kind : mcDeviceKinds(maker)) {
    // A later, longer match replaces an earlier one, so with Mitsubishi "DX10" starts with both
    // "D" and "DX" and yields DX; on equal length the first entry found stays.
    if (text.starts_with(kind.name) && (!best || kind.name.size() > best->name.size())) best = &kind;
  }
  return best;
}

const McDeviceKind* mcDeviceKindNamed(McMaker maker, std::string_view name) {
  for (const McDeviceKind& kind : mcDeviceKinds(maker)) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

bool isMcDeviceNameBeginning(McMaker maker, std::string_view text) {
  // An exact name is excluded even when a longer name extends it: with Mitsubishi "D" gives false
  // although "DX" begins with it, while "S" gives true through SM, SD, SB and SW.
  if (text.empty() || mcDeviceKindNamed(maker, text)) return false;
  for (const McDeviceKind& kind : mcDeviceKinds(maker)) {
    if (kind.name.size() > text.size() && kind.name.starts_with(text)) return true;
  }
  return false;
}

std::span<const FinsAreaKind> finsAreaKinds() { return kFinsAreas; }

const FinsAreaKind* findFinsAreaKind(std::string_view text) {
  if (text.empty()) return nullptr;
  // A leading digit means CIO, so "100" is CIO word 100.
  if (text.front() >= '0' && text.front() <= '9') return &kFinsAreas[0];
  for (const FinsAreaKind& kind : kFinsAreas) {
    // The empty CIO name is skipped, since every text starts with it and would otherwise shadow
    // the lettered areas.
    if (!kind.name.empty() && text.starts_with(kind.name)) return &kind;
  }
  return nullptr;
}

std::optional<FinsWord> parseFinsWord(std::string_view text) {
  const FinsAreaKind* kind = findFinsAreaKind(text);
  if (!kind) return std::nullopt;
  // The text after the area name must be a decimal number no larger than 0xFFFF, the widest value
  // the two-byte address field holds.
  const auto address = parseDecimal(text.substr(kind->name.size()), 0xFFFF);
  if (!address) return std::nullopt;
  return FinsWord{kind->code, static_cast<std::uint16_t>(*address)};
}

bool isFinsReadOnlyWord(FinsWord word) {
  // Only the auxiliary area has a read-only range; any other area's word is never read-only.
  return word.area == fins::kAreaAuxiliary && word.address < fins::kFirstWritableAuxiliaryWord;
}

}  // namespace morvek::comm
