/*
 * Builds MC protocol 3E binary requests and reads their replies. A device text is split by
 * parseMcDevice into the maker's device kind and a number in that kind's base. It then becomes a
 * McDevice, which the batch-read, batch-write and random-read builders encode with the shared
 * request head and device field helpers. The reply checks all read the subheader, the announced
 * length and the end code in the same order, and assign the fault from the first test that fails.
 * The probe request and its one accepted reply are fixed byte constants built once and compared by
 * isProbeMcReply.
 */
#include "comm/mc_frame.h"

#include <algorithm>

namespace morvek::comm {

namespace {

// Local station route: network 00, PC FF, module I/O 03FF, station 00.
constexpr std::uint8_t kRoute[] = {0x00, 0xFF, 0xFF, 0x03, 0x00};
// Bytes D0 00 read little-endian give 0x00D0.
constexpr std::uint16_t kReplySubheader = 0x00D0;  // D0 00 read little-endian

// requestDataLength counts the bytes from the monitoring timer to the end of the frame. For a
// read, that is timer 2, command 2, subcommand 2, device number 3, code 1 and points 2, which
// makes 12 (0x0C).
void appendRequestHead(Bytes& out, std::uint16_t requestDataLength, std::uint16_t command,
                       std::uint16_t subcommand) {
  out.push_back(0x50);
  out.push_back(0x00);
  appendBytes(out, kRoute);
  appendLe16(out, requestDataLength);
  appendLe16(out, 0x0000);  // monitoring timer: wait forever on the PLC side
  appendLe16(out, command);
  appendLe16(out, subcommand);
}

// The number is sent in three bytes, low byte first; bits above the 24th are not sent.
void appendDevice(Bytes& out, std::uint32_t deviceNumber, std::uint8_t deviceCode, std::uint16_t points) {
  out.push_back(static_cast<std::uint8_t>(deviceNumber & 0xFF));
  out.push_back(static_cast<std::uint8_t>((deviceNumber >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((deviceNumber >> 16) & 0xFF));
  out.push_back(deviceCode);
  appendLe16(out, points);
}

// Keyence X and Y: a word number and one bit digit; the device number is the word's first bit.
std::optional<std::uint32_t> keyenceBitWordNumber(std::string_view numberPart) {
  if (numberPart == "0") numberPart = "00";
  if (numberPart.empty()) return std::nullopt;
  // The bit digit is dropped but must still be a decimal digit.
  if (!parseDecimal(numberPart.substr(numberPart.size() - 1), 9)) return std::nullopt;
  const std::string_view wordPart = numberPart.size() >= 2 ? numberPart.substr(0, numberPart.size() - 1) : numberPart;
  // The word is limited to 0xFFFFF so that the shift by four stays within 24 bits. "1015" checks
  // the bit digit 5, reads word 101 and returns 1616 (0x650). A single digit such as "7" is both
  // the checked digit and the word, giving 112.
  const auto word = parseDecimal(wordPart, mc::kMaxDeviceNumber >> 4);  // five hex digits before × 16
  if (!word) return std::nullopt;
  return *word << 4;
}

}  // namespace

std::optional<std::uint8_t> mcDeviceCode(char letter) {
  // The one-letter name is always looked up in the Mitsubishi table, whatever the link's maker.
  const McDeviceKind* kind = mcDeviceKindNamed(McMaker::Mitsubishi, std::string_view(&letter, 1));
  if (!kind) return std::nullopt;
  return kind->code;
}

std::optional<std::string> mcDeviceCodeText(char letter) {
  const auto code = mcDeviceCode(letter);
  if (!code) return std::nullopt;
  const std::uint8_t byte = *code;
  // The code is passed as a one-byte view, so 0x9C becomes "9C".
  return bytesToHex(ByteView(&byte, 1));
}

bool isMcBitDevice(std::uint8_t deviceCode) {
  // Takes the first table entry with this code; an unknown code counts as a word device.
  for (const McDeviceKind& kind : mcDeviceKinds(McMaker::Mitsubishi)) {
    if (kind.code == deviceCode) return kind.bitDevice;
  }
  return false;
}

std::optional<std::uint32_t> mcDeviceNumber(McMaker maker, const McDeviceKind& kind, std::string_view numberPart) {
  // Keyence X and Y are tested before the base, since their text is a word and bit digit, not a
  // plain number.
  if (maker == McMaker::Keyence && (kind.name == "X" || kind.name == "Y")) return keyenceBitWordNumber(numberPart);
  if (kind.base == 10) return parseDecimal(numberPart, mc::kMaxDeviceNumber);
  return parseHex(numberPart, mc::kMaxDeviceNumber);
}

std::optional<std::uint32_t> mcDeviceNumber(McMaker maker, char letter, std::string_view numberPart) {
  const McDeviceKind* kind = mcDeviceKindNamed(maker, std::string_view(&letter, 1));
  if (!kind) return std::nullopt;
  return mcDeviceNumber(maker, *kind, numberPart);
}

std::optional<std::string> convertWriteDeviceNumber(McMaker maker, char letter, std::string_view numberPart) {
  return convertWriteDeviceNumber(maker, std::string_view(&letter, 1), numberPart);
}

std::optional<std::string> convertWriteDeviceNumber(McMaker maker, std::string_view deviceName,
                                                    std::string_view numberPart) {
  const McDeviceKind* kind = mcDeviceKindNamed(maker, deviceName);
  if (!kind) return std::nullopt;
  const auto number = mcDeviceNumber(maker, *kind, numberPart);
  if (!number) return std::nullopt;
  // Big-endian order gives six digits read left to right: 0x1A0 becomes bytes 00 01 A0, then
  // "0001A0". The text form of buildMcWriteRequest parses that back as hex.
  const Bytes bigEndian = {static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 8),
                           static_cast<std::uint8_t>(*number)};
  return bytesToHex(bigEndian);
}

std::optional<McDevice> parseMcDevice(McMaker maker, std::string_view deviceText) {
  const McDeviceKind* kind = findMcDeviceKind(maker, deviceText);
  if (!kind) return std::nullopt;
  // The number part is whatever follows the matched name: for "SM400" the name "SM" leaves "400".
  const auto number = mcDeviceNumber(maker, *kind, deviceText.substr(kind->name.size()));
  if (!number) return std::nullopt;
  return McDevice{kind->code, *number};
}

Bytes buildMcReadRequest(McDevice device, std::uint16_t points) {
  Bytes out;
  out.reserve(mc::kReadRequestSize);
  // The data length stays 12 for any point count, since the request body does not grow with the
  // number of words read.
  appendRequestHead(out, 0x000C, mc::kCommandBatchRead, mc::kSubcommandWords);
  appendDevice(out, device.number, device.code, points);
  return out;
}

std::optional<Bytes> buildMcReadRequest(McMaker maker, std::string_view deviceText) {
  const auto device = parseMcDevice(maker, deviceText);
  if (!device) return std::nullopt;
  return buildMcReadRequest(*device);
}

Bytes buildMcWriteRequest(McDevice device, std::span<const std::uint16_t> words) {
  Bytes out;
  out.reserve(mc::kReadRequestSize + 2 * words.size());
  const auto points = static_cast<std::uint16_t>(words.size());
  // Adds two bytes of data per word: three words announce 18 bytes and make a 27-byte frame.
  appendRequestHead(out, static_cast<std::uint16_t>(12 + 2 * words.size()), mc::kCommandBatchWrite,
                    mc::kSubcommandWords);
  appendDevice(out, device.number, device.code, points);
  for (const std::uint16_t word : words) appendLe16(out, word);
  return out;
}

std::optional<Bytes> buildMcWriteRequest(std::string_view deviceNumberHex, std::string_view deviceCodeText,
                                         std::string_view dataText) {
  const auto number = parseHex(deviceNumberHex, mc::kMaxDeviceNumber);
  // The lengths are checked after parsing, so a number that overflows 24 bits or has a non-hex
  // digit also fails. A two-character code text yields exactly one byte, which front() takes.
  if (!number || deviceNumberHex.size() > 6 || deviceCodeText.size() != 2 || dataText.size() != 4) {
    return std::nullopt;
  }
  const auto code = HexToBytes(deviceCodeText);
  // "3412" gives bytes 34 12, sent unchanged, which the PLC reads as word 0x1234.
  const auto data = HexToBytes(dataText);  // already low byte first
  if (!code || !data) return std::nullopt;
  Bytes out;
  out.reserve(mc::kWriteRequestSize);
  // 0x0E is the 12 bytes of a read body plus one data word.
  appendRequestHead(out, 0x000E, mc::kCommandBatchWrite, mc::kSubcommandWords);
  appendDevice(out, *number, code->front(), 1);
  appendBytes(out, *data);
  return out;
}

std::optional<Bytes> buildMcRandomReadRequest(std::span<const McDevice> devices) {
  if (devices.empty() || devices.size() > mc::kMaxRandomReadPoints) return std::nullopt;
  Bytes out;
  out.reserve(17 + 4 * devices.size());
  // The 8 bytes are timer, command, subcommand and the two point counts; each point adds 4. Two
  // points announce 16 and make a 25-byte frame.
  appendRequestHead(out, static_cast<std::uint16_t>(8 + 4 * devices.size()), mc::kCommandRandomRead,
                    mc::kSubcommandWords);
  // Bounded by kMaxRandomReadPoints, 192, the count fits its single byte.
  out.push_back(static_cast<std::uint8_t>(devices.size()));
  out.push_back(0x00);  // no double-word points
  for (const McDevice& device : devices) {
    // A number above 24 bits abandons the frame built so far and returns no value.
    if (device.number > mc::kMaxDeviceNumber) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(device.number & 0xFF));
    out.push_back(static_cast<std::uint8_t>((device.number >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((device.number >> 16) & 0xFF));
    out.push_back(device.code);
  }
  return out;
}

McWordsReply checkMcWordsReply(ByteView reply, std::size_t points) {
  McWordsReply result;
  const auto subheader = readLe16(reply, 0);
  const auto announced = mcAnnouncedLength(reply);
  const auto endCode = mcEndCode(reply);
  // The subheader is judged only when two bytes are present; a shorter reply falls through to the
  // length test.
  if (subheader && *subheader != kReplySubheader) {
    result.fault = ReplyFault::NotAReply;
    return result;
  }
  // These return paths keep the default Incomplete fault and end code 0: no length or end code
  // yet, fewer bytes than announced, or no room for the end code.
  if (!announced || !endCode || reply.size() < *announced || *announced < mc::kHeaderSize + 2) return result;
  result.endCode = *endCode;
  if (*endCode != 0) {
    result.fault = ReplyFault::ErrorEndCode;
    return result;
  }
  // Header, end code and two bytes per word: two points expect 15. A longer announcement answers
  // some other request.
  const std::size_t expected = mc::kHeaderSize + 2 + 2 * points;
  if (*announced != expected) {
    result.fault = *announced < expected ? ReplyFault::Incomplete : ReplyFault::OtherRequest;
    return result;
  }
  result.words.reserve(points);
  // The dereference cannot fail: the announced length equals `expected` and is no more than the
  // reply size, so every word lies inside.
  for (std::size_t i = 0; i < points; ++i) result.words.push_back(*readLe16(reply, mc::kHeaderSize + 2 + 2 * i));
  result.fault = ReplyFault::None;
  return result;
}

const Bytes& probeMcRequest() {
  // Function-local statics are built once, on the first call, and then shared by reference.
  static const Bytes probe = {0x50, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x06, 0x00,
                              0x00, 0x00, 0x06, 0x19, 0x00, 0x00, 0x00, 0x01, 0x00};
  return probe;
}

const Bytes& probeMcExpectedReply() {
  static const Bytes reply = {0xD0, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0B, 0x00, 0x59,
                              0xC0, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x06, 0x19, 0x00, 0x00};
  return reply;
}

std::optional<std::size_t> mcAnnouncedLength(ByteView reply) {
  const auto dataLength = readLe16(reply, 7);
  if (!dataLength) return std::nullopt;
  // Bytes 0B 00 announce 11, a total of 20.
  return mc::kHeaderSize + *dataLength;
}

Bytes cutToAnnouncedMcLength(ByteView reply) {
  const auto announced = mcAnnouncedLength(reply);
  // Without a length field (under 9 bytes), or when fewer bytes arrived than announced, everything
  // received is kept.
  const std::size_t keep = announced ? std::min(*announced, reply.size()) : reply.size();
  return Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(keep));
}

bool isProbeMcReply(ByteView reply, bool overTcp) {
  const Bytes& expected = probeMcExpectedReply();
  if (overTcp) {
    const Bytes cut = cutToAnnouncedMcLength(reply);
    return std::ranges::equal(cut, expected);
  }
  // Over UDP the reply must match byte for byte, with no surplus.
  return std::ranges::equal(reply, expected);
}

std::optional<std::uint16_t> mcResponseWord(ByteView reply) { return readLe16(reply, 11); }

std::optional<std::uint16_t> mcEndCode(ByteView reply) { return readLe16(reply, 9); }

ReplyCheck checkMcReply(ByteView reply, bool expectWord) {
  ReplyCheck check;
  const auto subheader = readLe16(reply, 0);
  const auto announced = mcAnnouncedLength(reply);
  const auto endCode = mcEndCode(reply);
  if (subheader && *subheader != kReplySubheader) {
    check.fault = ReplyFault::NotAReply;
    return check;
  }
  if (!announced || !endCode || reply.size() < *announced || *announced < mc::kHeaderSize + 2) {
    check.fault = ReplyFault::Incomplete;
    return check;
  }
  check.endCode = *endCode;
  if (*endCode != 0) {
    check.fault = ReplyFault::ErrorEndCode;
    return check;
  }
  if (expectWord) {
    // 13 is header 9, end code 2 and one word 2.
    if (*announced != mc::kWordReplySize) {
      // A success reply to a one-word read carries exactly one word.
      check.fault = *announced < mc::kWordReplySize ? ReplyFault::Incomplete : ReplyFault::OtherRequest;
      return check;
    }
    check.word = mcResponseWord(reply);
  } else if (*announced != mc::kHeaderSize + 2) {
    check.fault = ReplyFault::OtherRequest;
    return check;
  }
  check.fault = ReplyFault::None;
  return check;
}

}  // namespace morvek::comm
