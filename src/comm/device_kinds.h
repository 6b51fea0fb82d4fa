#pragma once
// The devices each maker's frames can address: the device names of the MC makers with their device
// codes and number bases, and the Omron memory areas with their FINS area codes. Pure tables and
// look-ups, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvek::comm {

enum class McMaker : std::uint8_t { Mitsubishi, Keyence };

// One MC device: its name as typed (upper case), its device code, the base its number is written in
// and whether it counts bits (a word of it is sixteen consecutive points from the number on).
struct McDeviceKind {
  std::string_view name;
  std::uint8_t code = 0;
  int base = 10;
  bool bitDevice = false;
};

// Mitsubishi: X Y B W D M L F V SM SD R ZR TS TC TN CS CC CN SB SW DX DY. Keyence: B D W X Y (its X
// and Y numbers are a decimal channel and one bit digit; see mcDeviceNumber).
std::span<const McDeviceKind> mcDeviceKinds(McMaker maker);

// The device a text starts with: the longest name of the maker's table that is a prefix of the
// (upper-case) text. Names never clash with a shorter name followed by a digit of its base, so the
// longest match is the only one. Null when no name matches.
const McDeviceKind* findMcDeviceKind(McMaker maker, std::string_view text);
// The device named exactly `name`; null for none.
const McDeviceKind* mcDeviceKindNamed(McMaker maker, std::string_view name);
// True when `text` is a proper beginning of a name but no name itself ("S", "T", "C", "Z"): a text
// still being typed.
bool isMcDeviceNameBeginning(McMaker maker, std::string_view text);

// ---- Omron memory areas ----------------------------------------------------------------------------

namespace fins {
inline constexpr std::uint8_t kAreaCio = 0xB0;
inline constexpr std::uint8_t kAreaWork = 0xB1;
inline constexpr std::uint8_t kAreaHolding = 0xB2;
inline constexpr std::uint8_t kAreaAuxiliary = 0xB3;
inline constexpr std::uint8_t kAreaDm = 0x82;
// A0..A447 are written by the PLC only.
inline constexpr std::uint16_t kFirstWritableAuxiliaryWord = 448;
}  // namespace fins

// One Omron word area: its name as typed in front of the decimal word address ("" for CIO: a bare
// number) and its FINS memory area code (word access).
struct FinsAreaKind {
  std::string_view name;
  std::uint8_t code = 0;
};
// "" CIO B0, "D" DM 82, "W" work B1, "H" holding B2, "A" auxiliary B3.
std::span<const FinsAreaKind> finsAreaKinds();
// The area a text starts with: a letter of the table, or CIO when it starts with a digit. Null for
// anything else.
const FinsAreaKind* findFinsAreaKind(std::string_view text);

// A word of an Omron memory area.
struct FinsWord {
  std::uint8_t area = fins::kAreaCio;
  std::uint16_t address = 0;
  bool operator==(const FinsWord&) const = default;
};
// "100" (CIO), "D100", "W10", "H5", "A448": area and word address 0..65535. No value for anything
// else (no digits, a digit that is not decimal, an address too large, lower case).
std::optional<FinsWord> parseFinsWord(std::string_view text);
// A word the PLC keeps for itself: A0..A447. A panel never writes it.
bool isFinsReadOnlyWord(FinsWord word);

}  // namespace morvek::comm
