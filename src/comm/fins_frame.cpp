/*
 * Builds and checks FINS frames byte by byte with the appenders and readers of frame_bytes.
 * Request builders write the ten-byte header, the command and its parameters, and asTransport
 * prepends the FINS/TCP header when the transport is TCP. Reply checkers first strip or validate
 * that header, then compare ICF, SID, command and end code against what was asked, and only then
 * read data. The text helpers turn a row, a word text and a host into the SID, area, address and
 * node that the builders take.
 */
#include "comm/fins_frame.h"

#include <algorithm>

namespace morvek::comm {

namespace {

constexpr std::uint8_t kMagic[] = {0x46, 0x49, 0x4E, 0x53};  // "FINS"
constexpr std::uint8_t kIcfCommand = 0x80;
constexpr std::uint8_t kIcfResponse = 0xC0;
constexpr std::uint8_t kIcfResponseFlag = 0x40;
constexpr std::uint8_t kGatewayCount = 0x02;
constexpr std::uint8_t kEchoTestData[] = {0xB0, 0x00, 0x00, 0x00, 0x01};

// ICF, reserved, gateway count, DNA, DA1, DA2, SNA, SA1, SA2, SID; network and unit numbers stay
// zero.
void appendHeader(Bytes& out, std::uint8_t icf, std::uint8_t destinationNode, std::uint8_t sourceNode,
                  std::uint8_t sid) {
  const std::uint8_t header[] = {icf, 0x00, kGatewayCount, 0x00, destinationNode, 0x00, 0x00, sourceNode, 0x00, sid};
  appendBytes(out, header);
}

// The error code field is always zero in what the panel sends.
void appendTcpHeader(Bytes& out, std::uint32_t lengthAfterField, std::uint32_t command) {
  appendBytes(out, kMagic);
  appendBe32(out, lengthAfterField);
  appendBe32(out, command);
  appendBe32(out, 0);  // error code
}

bool hasMagic(ByteView bytes) {
  // Only the first four bytes are compared; a shorter input never has the magic.
  return bytes.size() >= 4 && std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin());
}

Bytes asTransport(FinsTransport transport, Bytes frame) {
  // Over UDP the frame is returned unchanged.
  return transport == FinsTransport::Tcp ? wrapFinsTcp(frame) : frame;
}

}  // namespace

std::optional<std::uint8_t> finsNodeNumber(std::string_view decimalText) {
  if (decimalText.empty()) return std::nullopt;
  unsigned lowBits = 0;  // the number modulo 256, whatever its length
  for (const char c : decimalText) {
    if (c < '0' || c > '9') return std::nullopt;
    // Masking at each step keeps the value below 256 for any length: "300" goes 3, 30, then 300
    // masked to 44.
    lowBits = (lowBits * 10 + static_cast<unsigned>(c - '0')) & 0xFFU;
  }
  return static_cast<std::uint8_t>(lowBits);
}

std::optional<std::uint8_t> finsNodeFromHost(std::string_view host) {
  const auto dot = host.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return finsNodeNumber(host.substr(dot + 1));
}

std::optional<std::uint16_t> finsWordAddress(std::string_view decimalText) {
  const auto value = parseDecimal(decimalText, 0xFFFF);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint8_t> finsSidForRow(int row) {
  // Row 1 gets SID 0 and row 16 SID 15; no two of these sixteen rows share a SID.
  if (row < 1 || row > 16) return std::nullopt;
  return static_cast<std::uint8_t>(row - 1);
}

Bytes buildFinsReadFrame(FinsRoute route, std::uint8_t sid, std::uint16_t address, std::uint16_t items) {
  return buildFinsReadFrame(route, sid, FinsWord{fins::kAreaCio, address}, items);
}

Bytes buildFinsReadFrame(FinsRoute route, std::uint8_t sid, FinsWord head, std::uint16_t items) {
  Bytes out;
  out.reserve(fins::kReadFrameSize);
  appendHeader(out, kIcfCommand, route.plcNode, route.panelNode, sid);
  appendBe16(out, fins::kCommandRead);
  out.push_back(head.area);
  appendBe16(out, head.address);
  out.push_back(0x00);
  appendBe16(out, items);
  return out;
}

Bytes buildFinsWriteFrame(FinsRoute route, std::uint8_t sid, std::uint16_t address,
                          std::span<const std::uint16_t> words) {
  return buildFinsWriteFrame(route, sid, FinsWord{fins::kAreaCio, address}, words);
}

Bytes buildFinsWriteFrame(FinsRoute route, std::uint8_t sid, FinsWord head, std::span<const std::uint16_t> words) {
  Bytes out;
  // The write frame has the read frame's eighteen bytes before its data, plus two bytes per word.
  out.reserve(fins::kReadFrameSize + 2 * words.size());
  appendHeader(out, kIcfCommand, route.plcNode, route.panelNode, sid);
  appendBe16(out, fins::kCommandWrite);
  out.push_back(head.area);
  appendBe16(out, head.address);
  out.push_back(0x00);
  // The item count is the number of words, cut to sixteen bits.
  appendBe16(out, static_cast<std::uint16_t>(words.size()));
  for (const std::uint16_t word : words) appendBe16(out, word);
  return out;
}

Bytes wrapFinsTcp(ByteView finsFrame) {
  Bytes out;
  out.reserve(fins::kTcpHeaderSize + finsFrame.size());
  // The length counts the command and error code fields plus the frame, so an 18-byte read frame
  // gives 26 and a 34-byte message.
  appendTcpHeader(out, static_cast<std::uint32_t>(8 + finsFrame.size()), fins::kTcpCommandFrame);
  appendBytes(out, finsFrame);
  return out;
}

std::optional<Bytes> buildFinsReadRequest(FinsTransport transport, FinsRoute route, int row,
                                          std::string_view wordText) {
  const auto sid = finsSidForRow(row);
  const auto word = parseFinsWord(wordText);
  if (!sid || !word) return std::nullopt;
  return asTransport(transport, buildFinsReadFrame(route, *sid, *word));
}

std::optional<Bytes> buildFinsWriteRequest(FinsTransport transport, FinsRoute route, int row,
                                           std::string_view wordText, std::string_view dataHex) {
  const auto sid = finsSidForRow(row);
  const auto head = parseFinsWord(wordText);
  // Only exactly four hex digits are accepted; any other length gives no request.
  const auto data = dataHex.size() == 4 ? HexToBytes(dataHex) : std::nullopt;
  if (!sid || !head || !data) return std::nullopt;
  // The two data bytes make one word high byte first: "00FF" gives 0x00FF.
  const std::uint16_t word = static_cast<std::uint16_t>(((*data)[0] << 8) | (*data)[1]);
  return asTransport(transport, buildFinsWriteFrame(route, *sid, *head, std::span(&word, 1)));
}

namespace {

std::vector<FinsWord> cioWords(std::span<const std::uint16_t> addresses) {
  std::vector<FinsWord> words;
  words.reserve(addresses.size());
  for (const std::uint16_t address : addresses) words.push_back(FinsWord{fins::kAreaCio, address});
  return words;
}

}  // namespace

std::optional<Bytes> buildFinsMultiReadFrame(FinsRoute route, std::uint8_t sid, std::span<const FinsWord> words) {
  // An empty list or more than 167 items gives no frame.
  if (words.empty() || words.size() > fins::kMaxMultiReadItems) return std::nullopt;
  Bytes out;
  // Ten header bytes, the two-byte command and four bytes per item.
  out.reserve(fins::kHeaderSize + 2 + 4 * words.size());
  appendHeader(out, kIcfCommand, route.plcNode, route.panelNode, sid);
  appendBe16(out, fins::kCommandMultiRead);
  for (const FinsWord& word : words) {
    out.push_back(word.area);
    appendBe16(out, word.address);
    out.push_back(0x00);
  }
  return out;
}

std::optional<Bytes> buildFinsMultiReadFrame(FinsRoute route, std::uint8_t sid,
                                             std::span<const std::uint16_t> addresses) {
  return buildFinsMultiReadFrame(route, sid, cioWords(addresses));
}

std::optional<Bytes> buildFinsMultiReadRequest(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                               std::span<const FinsWord> words) {
  auto frame = buildFinsMultiReadFrame(route, sid, words);
  if (!frame) return std::nullopt;
  return asTransport(transport, std::move(*frame));
}

std::optional<Bytes> buildFinsMultiReadRequest(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                               std::span<const std::uint16_t> addresses) {
  return buildFinsMultiReadRequest(transport, route, sid, cioWords(addresses));
}

FinsWordsReply checkFinsMultiReadReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                                       std::size_t items) {
  // Every item is expected to come back tagged as a CIO word.
  const std::vector<std::uint8_t> areas(items, fins::kAreaCio);
  return checkFinsMultiReadReply(reply, transport, expectedSid, areas);
}

FinsWordsReply checkFinsMultiReadReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                                       std::span<const std::uint8_t> areas) {
  const std::size_t items = areas.size();
  FinsWordsReply result;
  // The header check runs without expecting a single data word, since the data here is per item.
  const ReplyCheck header = checkFinsReply(reply, transport, expectedSid, fins::kCommandMultiRead, false);
  result.fault = header.fault;
  result.endCode = header.endCode;
  // A header fault is returned with whatever end code it found and no words.
  if (header.fault != ReplyFault::None) return result;
  // The frame as checkFinsReply saw it: over TCP cut to the announced length.
  const ByteView frame = transport == FinsTransport::Tcp
                             ? reply.subspan(fins::kTcpHeaderSize, *finsTcpAnnouncedLength(reply) - fins::kTcpHeaderSize)
                             : reply;
  // Data starts after the ten header bytes, the command and the end code.
  constexpr std::size_t kDataOffset = 14;
  // Three bytes per item, so three items need exactly 14 + 9 = 23 bytes.
  const std::size_t expected = kDataOffset + 3 * items;
  if (frame.size() != expected) {
    // Fewer bytes mean the reply has not all come yet; more bytes cannot answer this request.
    result.fault = frame.size() < expected ? ReplyFault::Incomplete : ReplyFault::OtherRequest;
    return result;
  }
  result.words.reserve(items);
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t at = kDataOffset + 3 * i;
    // An item tagged with an area other than the one asked at that place rejects the whole reply,
    // and no partial words are kept.
    if (readByte(frame, at) != areas[i]) {
      result.fault = ReplyFault::OtherRequest;
      result.words.clear();
      return result;
    }
    // The exact-size check above guarantees both bytes of each item exist.
    result.words.push_back(*readBe16(frame, at + 1));
  }
  result.fault = ReplyFault::None;
  return result;
}

Bytes buildFinsNodeAddressRequest(std::uint32_t clientNode) {
  Bytes out;
  out.reserve(fins::kNodeRequestSize);
  // Length 12 covers the command, the error code and the four-byte client node.
  appendTcpHeader(out, 12, fins::kTcpCommandNodeRequest);
  appendBe32(out, clientNode);
  return out;
}

std::optional<FinsTcpNodes> parseFinsNodeAddressReply(ByteView reply) {
  // Bytes 19 and 23 are the low bytes of the two big-endian four-byte node fields.
  const auto client = readByte(reply, 19);
  const auto server = readByte(reply, 23);
  if (!client || !server) return std::nullopt;
  return FinsTcpNodes{*client, *server};
}

bool isFinsNodeAddressReply(ByteView reply) {
  const auto announced = finsTcpAnnouncedLength(reply);
  // The reply must carry at least 24 bytes and announce a length no longer than what came.
  return reply.size() >= fins::kNodeReplySize && hasMagic(reply) &&
         readBe32(reply, 8) == fins::kTcpCommandNodeReply && readBe32(reply, 12) == 0U && announced &&
         *announced >= fins::kNodeReplySize && *announced <= reply.size();
}

Bytes buildProbeFinsEcho(FinsRoute route) {
  Bytes out;
  // The probe uses SID 0 and is never wrapped, so it fits UDP only.
  appendHeader(out, kIcfCommand, route.plcNode, route.panelNode, 0x00);
  appendBe16(out, fins::kCommandEcho);
  appendBytes(out, kEchoTestData);
  return out;
}

Bytes probeFinsEchoExpectedReply(FinsRoute route) {
  Bytes out;
  // The expected answer swaps the nodes, sets the response ICF and adds a zero end code before the
  // echoed test data.
  appendHeader(out, kIcfResponse, route.panelNode, route.plcNode, 0x00);
  appendBe16(out, fins::kCommandEcho);
  appendBe16(out, 0x0000);
  appendBytes(out, kEchoTestData);
  return out;
}

bool isProbeFinsEchoReply(ByteView reply, FinsRoute route) {
  // Byte-for-byte equality: any extra byte, other end code or other SID fails.
  return std::ranges::equal(reply, probeFinsEchoExpectedReply(route));
}

std::size_t finsFrameOffset(FinsTransport transport) {
  return transport == FinsTransport::Tcp ? fins::kTcpHeaderSize : 0;
}

std::optional<std::uint16_t> finsResponseWord(ByteView reply, FinsTransport transport) {
  // Fourteen is the end of the ten-byte header, the command and the end code.
  return readBe16(reply, finsFrameOffset(transport) + 14);
}

std::optional<std::uint16_t> finsEndCode(ByteView reply, FinsTransport transport) {
  return readBe16(reply, finsFrameOffset(transport) + 12);
}

std::optional<std::uint8_t> finsResponseSid(ByteView reply, FinsTransport transport) {
  return readByte(reply, finsFrameOffset(transport) + 9);
}

std::optional<std::size_t> finsTcpAnnouncedLength(ByteView reply) {
  const auto length = readBe32(reply, 4);
  if (!length) return std::nullopt;
  // The length field counts from offset 8, so 8 is added for the magic and the field itself.
  return std::size_t{8} + *length;
}

// The mask drops bits 0x8000, 0x0080 and 0x0040: 0x0040 counts as success, 0x0101 does not.
bool isFinsSuccess(std::uint16_t endCode) { return (endCode & 0x7F3F) == 0; }

ReplyCheck checkFinsReply(ByteView reply, FinsTransport transport, std::uint8_t expectedSid,
                          std::uint16_t expectedCommand, bool expectWord) {
  ReplyCheck check;
  ByteView frame = reply;
  if (transport == FinsTransport::Tcp) {
    // A reply of fewer than four bytes skips this test and returns from the length test below with
    // the default check.
    if (reply.size() >= 4 && !hasMagic(reply)) {
      check.fault = ReplyFault::NotAReply;
      return check;
    }
    const auto announced = finsTcpAnnouncedLength(reply);
    const auto tcpCommand = readBe32(reply, 8);
    const auto tcpError = readBe32(reply, 12);
    // Until the whole announced message is there, the default check is returned.
    if (!announced || !tcpCommand || !tcpError || reply.size() < *announced) return check;
    if (*tcpError != 0) {
      check.fault = ReplyFault::ErrorEndCode;
      // A non-zero FINS/TCP error code is reported as the end code, cut to sixteen bits.
      check.endCode = static_cast<std::uint16_t>(*tcpError);
      return check;
    }
    // An announced length below the header size would leave no frame to cut out.
    if (*tcpCommand != fins::kTcpCommandFrame || *announced < fins::kTcpHeaderSize) {
      check.fault = ReplyFault::NotAReply;
      return check;
    }
    // The frame is cut to the announced length, so bytes of a following message are not read as
    // part of this one.
    frame = reply.subspan(fins::kTcpHeaderSize, *announced - fins::kTcpHeaderSize);
  }
  const auto icf = readByte(frame, 0);
  const auto sid = readByte(frame, 9);
  const auto command = readBe16(frame, 10);
  const auto endCode = readBe16(frame, 12);
  // A missing ICF falls through to the SID test below; a present one without the response bit is a
  // command, not a reply.
  if (icf && (*icf & kIcfResponseFlag) == 0) {
    check.fault = ReplyFault::NotAReply;
    return check;
  }
  if (!sid || !command) return check;
  if (*sid != expectedSid || *command != expectedCommand) {
    check.fault = ReplyFault::OtherRequest;
    return check;
  }
  if (!endCode) return check;
  check.endCode = *endCode;
  // The end code is stored before this test, so an error end code is reported with its value.
  if (!isFinsSuccess(*endCode)) {
    check.fault = ReplyFault::ErrorEndCode;
    return check;
  }
  if (expectWord) {
    // A reply ending before the word leaves the fault as set by the default check.
    check.word = readBe16(frame, 14);
    if (!check.word) return check;
  }
  check.fault = ReplyFault::None;
  return check;
}

bool finsReplyMatchesRequest(ByteView request, ByteView reply, FinsTransport transport) {
  const std::size_t at = finsFrameOffset(transport);
  // Each field is read at its frame offset plus the FINS/TCP header when there is one.
  const auto field = [at](ByteView bytes, std::size_t offset) { return readByte(bytes, at + offset); };
  const auto requestSid = field(request, 9), replySid = field(reply, 9);
  const auto requestCommand = readBe16(request, at + 10), replyCommand = readBe16(reply, at + 10);
  const auto requestDestination = field(request, 4), requestSource = field(request, 7);
  const auto replyDestination = field(reply, 4), replySource = field(reply, 7);
  if (!requestSid || !replySid || !requestCommand || !replyCommand || !requestDestination || !requestSource ||
      !replyDestination || !replySource)
    return false;
  // The reply's destination is the request's source and its source the request's destination.
  return *replySid == *requestSid && *replyCommand == *requestCommand && *replyDestination == *requestSource &&
         *replySource == *requestDestination;
}

ReplyCheck checkFinsReplyTo(ByteView request, ByteView reply, FinsTransport transport, bool expectWord) {
  const std::size_t at = finsFrameOffset(transport);
  const auto sid = readByte(request, at + 9);
  const auto command = readBe16(request, at + 10);
  // A request too short for its SID or command gives the default check without looking at the
  // reply.
  if (!sid || !command) return ReplyCheck{};
  ReplyCheck check = checkFinsReply(reply, transport, *sid, *command, expectWord);
  // The node test only runs on a reply that passed every other check, and the word read from it is
  // dropped.
  if (check.fault == ReplyFault::None && !finsReplyMatchesRequest(request, reply, transport)) {
    check.fault = ReplyFault::OtherRequest;
    check.word.reset();
  }
  return check;
}

}  // namespace morvek::comm
