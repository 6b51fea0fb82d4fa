/*
 * Turns one complete MC, FINS or FINS/TCP request into a reply and a RequestRecord, and cuts TCP
 * byte streams into such requests. handleRequest picks a handler by protocol. Each handler fills
 * the record as it parses, checks the request in a fixed order, and either builds an error reply
 * or reads or writes the shared DeviceMemory. FINS/TCP unwraps command-2 payloads into the FINS
 * frame handler and wraps its reply again. The node address exchange draws client nodes from a
 * FinsNodePool shared through the context and stores the result in the per-connection session.
 * StreamFramer keeps a buffer and a start offset across append() and next() calls, so a caller
 * appends received bytes and then calls next() until it returns nothing.
 */
#include "plcsim/request_handler.h"

#include <algorithm>
#include <cstring>

namespace morvek::plcsim {

using comm::appendBe16;
using comm::appendBytes;
using comm::appendBe32;
using comm::appendLe16;
using comm::readBe16;
using comm::readBe32;
using comm::readLe16;

namespace {

// Batch read/write limit in device points; checked after the length and device code, so a frame
// that is also too long reports C061 first.
constexpr std::uint16_t kMcMaxPoints = 960;
constexpr std::uint16_t kFinsMaxItems = 999;
// Compared with the word and double-word counts added together; each count is one byte, so their
// sum is at most 510 and fits the 16-bit points field.
constexpr std::size_t kMcMaxRandomPoints = 192;
constexpr std::size_t kFinsMaxMultiItems = 167;
constexpr std::size_t kFinsMaxEchoData = 1998;
constexpr std::uint8_t kFinsMagic[] = {'F', 'I', 'N', 'S'};
// FINS/TCP error notifications are sent as command 3 with one of the two error codes below.
constexpr std::uint32_t kFinsTcpErrorNotification = 3;
constexpr std::uint32_t kFinsTcpErrorLength = 2;
constexpr std::uint32_t kFinsTcpErrorUnsupported = 3;

// ---- MC --------------------------------------------------------------------------------------

// Offset Size Field
//   0     2   subheader                D0 00
//   2     5   route                    echo of request bytes 2..6
//   7     2   response data length     2 + data
//   9     2   end code                 00 00
//  11     n   read data                each word low byte first
Bytes mcSuccessReply(ByteView request, std::span<const std::uint16_t> words) {
  // The length field counts the 2-byte end code plus the data, so three read words give 2 + 6 = 8.
  // Reads only request bytes 2..6.
  Bytes out = {0xD0, 0x00};
  appendBytes(out, request.subspan(2, 5));
  appendLe16(out, static_cast<std::uint16_t>(2 + 2 * words.size()));
  appendLe16(out, 0x0000);
  for (const std::uint16_t word : words) appendLe16(out, word);
  return out;
}

// Offset Size Field
//   0     2   subheader                D0 00
//   2     5   route                    echo of request bytes 2..6
//   7     2   response data length     0B 00
//   9     2   end code                 low byte first (59 C0 for C059)
//  11     5   error information: route echo of request bytes 2..6
//  16     4   error information: command and subcommand as sent (request bytes 11..14)
// 20 bytes.
Bytes mcErrorReply(ByteView request, std::uint16_t endCode) {
  // 0x000B is 11 bytes: end code 2, route 5, command and subcommand 4. Reads request bytes up to
  // 14, which handleMc guarantees by ignoring frames shorter than 15 bytes.
  Bytes out = {0xD0, 0x00};
  appendBytes(out, request.subspan(2, 5));
  appendLe16(out, 0x000B);
  appendLe16(out, endCode);
  appendBytes(out, request.subspan(2, 5));
  appendBytes(out, request.subspan(11, 4));
  return out;
}

// Random read in words, request bytes from offset 15 on:
// Offset Size Field
//  15     1   word access points          w
//  16     1   double-word access points   d
//  17    4w   word points: device number (3 bytes, low byte first), device code
//   .    4d   double-word points, the same
// Reply data: each word point's word, then each double-word point's two words (low word first),
// every word low byte first.
Handled handleMcRandomRead(ByteView frame, std::size_t announced, RequestRecord record, HandlerContext& context) {
  // Sets the end code on this function's own copy of the record, which goes into the Handled it
  // returns.
  const auto fail = [&](std::uint16_t endCode) {
    record.endCode = endCode;
    return Handled{mcErrorReply(frame, endCode), record};
  };
  record.kind = RequestKind::McRandomRead;
  // A PLC without multi-read answers 0403 exactly as it answers an unknown command.
  if (!context.multiRead) return fail(endcode::kMcBadCommand);
  // The frame was already cut to the announced length, so being shorter than announced means bytes
  // are missing; 17 covers the two count bytes.
  if (frame.size() < announced || frame.size() < 17) return fail(endcode::kMcBadLength);
  const std::size_t wordPoints = frame[15];
  const std::size_t doublePoints = frame[16];
  record.points = static_cast<std::uint16_t>(wordPoints + doublePoints);
  if (record.points == 0 || record.points > kMcMaxRandomPoints) return fail(endcode::kMcBadPoints);
  // Every point takes exactly 4 bytes: w = 2 and d = 1 require 17 + 12 = 29 bytes.
  if (frame.size() != 17 + 4 * std::size_t{record.points}) return fail(endcode::kMcBadLength);

  std::vector<DeviceAddress> heads;
  for (std::size_t i = 0; i < record.points; ++i) {
    const std::size_t at = 17 + 4 * i;
    // Three-byte little-endian device number, so it never exceeds 0xFFFFFF and the range sum below
    // cannot overflow.
    const std::uint32_t number =
        std::uint32_t{frame[at]} | (std::uint32_t{frame[at + 1]} << 8) | (std::uint32_t{frame[at + 2]} << 16);
    // The item is recorded before the device code is checked, so a rejected point still appears in
    // the record.
    record.items.push_back(ReadItem{frame[at + 3], number});
    const auto area = areaOfMcCode(frame[at + 3]);
    if (!area) return fail(endcode::kMcBadDevice);
    const std::uint64_t words = i < wordPoints ? 1 : 2;
    // In a bit area one word covers 16 devices and a double word 32; a word point at number N in
    // such an area spans N..N+15.
    const std::uint64_t span = isBitArea(*area) ? 16 * words : words;
    if (number + span - 1 > kMaxMcDeviceNumber) return fail(endcode::kMcBadDevice);
    heads.push_back(DeviceAddress{*area, number});
  }
  // The reply fault is applied only to requests that passed every check, so malformed requests
  // keep their own end code.
  if (context.errorEndCode) return fail(endcode::kMcBadPoints);

  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    // Holds at most one double word; count selects whether one or two words are read from memory.
    std::uint16_t pair[2] = {0, 0};
    const std::size_t count = i < wordPoints ? 1 : 2;
    context.memory.readWords(heads[i], std::span(pair, count));
    words.insert(words.end(), pair, pair + count);
  }
  return Handled{mcSuccessReply(frame, words), record};
}

Handled handleMc(Protocol protocol, ByteView request, HandlerContext& context) {
  // Returning an empty Handled gives no reply and no record, so garbage is neither answered nor
  // logged.
  if (request.size() < 9 || request[0] != 0x50 || request[1] != 0x00) return {};
  // Nine header bytes up to and including the length field, plus the data length: a length of
  // 0x000C announces 21 bytes.
  const std::size_t announced = 9 + std::size_t{*readLe16(request, 7)};
  // Bytes beyond the announced length are not part of the request (the connection probe sends three).
  const ByteView frame = request.first(std::min(request.size(), announced));
  if (frame.size() < 15) return {};

  RequestRecord record;
  record.protocol = protocol;
  record.command = *readLe16(frame, 11);
  record.subcommand = *readLe16(frame, 13);
  const auto fail = [&](std::uint16_t endCode) {
    record.endCode = endCode;
    return Handled{mcErrorReply(frame, endCode), record};
  };

  // The random read matches only with subcommand 0000; other subcommands of 0403 fall through to
  // C059 below.
  const bool isRandomRead = record.command == 0x0403 && record.subcommand == 0x0000;
  const bool isRead = record.command == 0x0401;
  const bool isWrite = record.command == 0x1401;
  // The chosen end code answers every frame, the random read included.
  if (context.forcedEndCode) {
    // Only recognised command forms get a specific kind; anything else stays McOther in the
    // record.
    if ((isRead || isWrite) && record.subcommand == 0x0000) record.kind = isRead ? RequestKind::McRead : RequestKind::McWrite;
    if (isRandomRead) record.kind = RequestKind::McRandomRead;
    return fail(*context.forcedEndCode);
  }
  if (isRandomRead) return handleMcRandomRead(frame, announced, record, context);
  if ((!isRead && !isWrite) || record.subcommand != 0x0000) return fail(endcode::kMcBadCommand);
  record.kind = isRead ? RequestKind::McRead : RequestKind::McWrite;
  // 21 bytes reach through the point count; shorter frames cannot hold a head device.
  if (frame.size() < announced || frame.size() < 21) return fail(endcode::kMcBadLength);

  record.head = std::uint32_t{frame[15]} | (std::uint32_t{frame[16]} << 8) | (std::uint32_t{frame[17]} << 16);
  record.area = frame[18];
  record.points = *readLe16(frame, 19);
  // A write carries two bytes per point: 3 points need 27 bytes.
  const std::size_t expectedSize = 21 + (isWrite ? 2 * std::size_t{record.points} : 0);
  if (isWrite) {
    // Words are collected before the size check, bounded by both the frame and the point count, so
    // a malformed write still logs the words that did arrive.
    for (std::size_t offset = 21; offset + 1 < frame.size() && record.data.size() < record.points; offset += 2) {
      record.data.push_back(*readLe16(frame, offset));
    }
  }
  if (frame.size() != expectedSize) return fail(endcode::kMcBadLength);
  const auto area = areaOfMcCode(record.area);
  if (!area) return fail(endcode::kMcBadDevice);
  if (record.points == 0 || record.points > kMcMaxPoints) return fail(endcode::kMcBadPoints);
  // 16ULL keeps the product 64-bit; with a 24-bit head the sum below cannot wrap.
  const std::uint64_t span = isBitArea(*area) ? 16ULL * record.points : record.points;
  if (record.head + span - 1 > kMaxMcDeviceNumber) return fail(endcode::kMcBadDevice);
  if (context.errorEndCode) return fail(endcode::kMcBadPoints);

  const DeviceAddress head{*area, record.head};
  if (isWrite) {
    context.memory.writeWords(head, record.data);
    // A write reply has no data, so its length field is 2.
    return Handled{mcSuccessReply(frame, {}), record};
  }
  std::vector<std::uint16_t> words(record.points);
  context.memory.readWords(head, words);
  return Handled{mcSuccessReply(frame, words), record};
}

// ---- FINS ------------------------------------------------------------------------------------

// Offset Size Field
//   0     1   ICF        C0 (response)
//   1     1   RSV        00
//   2     1   GCT        02
//   3     3   DNA DA1 DA2  the request's source
//   6     3   SNA SA1 SA2  the request's destination
//   9     1   SID        as requested
//  10     2   command    as requested
//  12     2   end code
//  14     n   data       read words high byte first, or the echoed test data
Bytes finsReply(ByteView request, std::uint16_t endCode, ByteView data) {
  // The destination and source triples are swapped so the reply goes back to the sender. Needs 12
  // request bytes, which handleFinsFrame checks first.
  Bytes out = {0xC0, 0x00, 0x02, request[6], request[7], request[8], request[3], request[4], request[5], request[9],
               request[10], request[11]};
  appendBe16(out, endCode);
  appendBytes(out, data);
  return out;
}

Handled handleFinsFrame(Protocol protocol, ByteView frame, HandlerContext& context) {
  // ICF bit 0x40 marks a response; such frames are dropped without a record.
  if (frame.size() < 12 || (frame[0] & 0x40) != 0) return {};
  RequestRecord record;
  record.protocol = protocol;
  record.kind = RequestKind::FinsOther;
  record.command = *readBe16(frame, 10);
  record.sid = frame[9];
  record.destinationNode = frame[4];
  record.sourceNode = frame[7];
  // ICF bit 0 set means no response is wanted; the record is still returned, only the reply is
  // omitted.
  const bool wantsReply = (frame[0] & 0x01) == 0;
  const auto answer = [&](std::uint16_t endCode, ByteView data) {
    record.endCode = endCode;
    if (!wantsReply) return Handled{std::nullopt, record};
    return Handled{finsReply(frame, endCode, data), record};
  };
  const auto fail = [&](std::uint16_t endCode) { return answer(endCode, {}); };

  if (context.forcedEndCode) {
    record.kind = record.command == 0x0801   ? RequestKind::FinsEcho
                  : record.command == 0x0101 ? RequestKind::FinsRead
                  : record.command == 0x0102 ? RequestKind::FinsWrite
                                             : RequestKind::FinsOther;
    return fail(*context.forcedEndCode);
  }
  if (record.command == 0x0801) {
    record.kind = RequestKind::FinsEcho;
    if (!context.echo) return fail(endcode::kFinsUndefinedCommand);
    // Everything after the command code is test data and may be empty; it is echoed unchanged.
    const ByteView testData = frame.subspan(12);
    if (testData.size() > kFinsMaxEchoData) return fail(endcode::kFinsTooLong);
    if (context.errorEndCode) return fail(endcode::kFinsAddressRange);
    return answer(0x0000, testData);
  }
  if (record.command == 0x0104) {
    // Multiple memory area read: from offset 12, items of area (1), word address (2), bit (1); the
    // reply carries each item's area and word.
    record.kind = RequestKind::FinsMultiRead;
    if (!context.multiRead) return fail(endcode::kFinsUndefinedCommand);
    // frame.size() is at least 12 here, so this cannot underflow.
    const std::size_t itemBytes = frame.size() - 12;
    if (itemBytes == 0 || itemBytes % 4 != 0) return fail(endcode::kFinsTooShort);
    // At most 167 items, that is 668 item bytes.
    if (itemBytes / 4 > kFinsMaxMultiItems) return fail(endcode::kFinsTooLong);
    record.points = static_cast<std::uint16_t>(itemBytes / 4);
    for (std::size_t at = 12; at < frame.size(); at += 4) {
      // The item is recorded before validation, so the record shows the item that was refused.
      record.items.push_back(ReadItem{frame[at], *readBe16(frame, at + 1)});
      if (!areaOfFinsCode(frame[at])) return fail(endcode::kFinsNoSuchArea);
      // Only whole words are read, so any bit number other than 0 is refused.
      if (frame[at + 3] != 0) return fail(endcode::kFinsAddressRange);
    }
    if (context.errorEndCode) return fail(endcode::kFinsAddressRange);
    Bytes data;
    for (const ReadItem& item : record.items) {
      data.push_back(item.area);
      // Every area code was validated in the loop above, so this dereference always has a value.
      appendBe16(data, context.memory.read(DeviceAddress{*areaOfFinsCode(item.area), item.head}));
    }
    return answer(0x0000, data);
  }
  const bool isRead = record.command == 0x0101;
  const bool isWrite = record.command == 0x0102;
  if (!isRead && !isWrite) return fail(endcode::kFinsUndefinedCommand);
  record.kind = isRead ? RequestKind::FinsRead : RequestKind::FinsWrite;
  // 18 bytes: 10 header, 2 command, then area 1, word address 2, bit 1, item count 2.
  if (frame.size() < 18) return fail(endcode::kFinsTooShort);

  record.area = frame[12];
  record.head = *readBe16(frame, 13);
  const std::uint8_t bit = frame[15];
  record.points = *readBe16(frame, 16);
  if (isWrite) {
    for (std::size_t offset = 18; offset + 1 < frame.size() && record.data.size() < record.points; offset += 2) {
      record.data.push_back(*readBe16(frame, offset));
    }
  }
  // A read carries nothing after the item count.
  if (isRead && frame.size() > 18) return fail(endcode::kFinsTooLong);
  // A write needs two bytes per item: 2 items need 20 bytes.
  if (isWrite && frame.size() != 18 + 2 * std::size_t{record.points}) return fail(endcode::kFinsItemsMismatch);
  const auto area = areaOfFinsCode(record.area);
  if (!area) return fail(endcode::kFinsNoSuchArea);
  if (record.points == 0 || record.points > kFinsMaxItems) return fail(endcode::kFinsItemCount);
  // The zero-count check above keeps head + points - 1 from wrapping below zero.
  if (bit != 0 || record.head + record.points - 1 > kMaxCioWord) return fail(endcode::kFinsAddressRange);
  if (context.errorEndCode) return fail(endcode::kFinsAddressRange);

  const DeviceAddress head{*area, record.head};
  if (isWrite) {
    // Checked after the reply fault, so with the fault on, even read-only words answer 1103.
    if (isReadOnlyWord(head)) return fail(endcode::kFinsReadOnly);
    context.memory.writeWords(head, record.data);
    return answer(0x0000, {});
  }
  std::vector<std::uint16_t> words(record.points);
  context.memory.readWords(head, words);
  Bytes data;
  // FINS words go high byte first, unlike MC.
  for (const std::uint16_t word : words) appendBe16(data, word);
  return answer(0x0000, data);
}

// ---- FINS/TCP --------------------------------------------------------------------------------

// Offset Size Field
//   0     4   magic       "FINS"
//   4     4   length      bytes after this field
//   8     4   command
//  12     4   error code
//  16     n   payload
Bytes finsTcpMessage(std::uint32_t command, std::uint32_t errorCode, ByteView payload) {
  // The length field counts command, error code and payload: 8 + n.
  Bytes out(std::begin(kFinsMagic), std::end(kFinsMagic));
  appendBe32(out, static_cast<std::uint32_t>(8 + payload.size()));
  appendBe32(out, command);
  appendBe32(out, errorCode);
  appendBytes(out, payload);
  return out;
}

Handled handleFinsTcp(ByteView message, HandlerContext& context) {
  // Anything without a full 16-byte header and the magic is ignored and not logged.
  if (message.size() < 16 || !std::equal(std::begin(kFinsMagic), std::end(kFinsMagic), message.begin())) return {};
  const std::size_t announced = 8 + std::size_t{*readBe32(message, 4)};
  const std::uint32_t command = *readBe32(message, 8);
  // The payload ends at the announced length, but never before byte 16 or past the bytes received:
  // a length field of 12 announces 20 bytes, leaving a 4-byte payload.
  const ByteView payload = message.first(std::clamp<std::size_t>(announced, 16, message.size())).subspan(16);

  if (command == 0) {
    RequestRecord record;
    record.protocol = Protocol::FinsTcp;
    record.kind = RequestKind::NodeAddress;
    record.command = 0;
    record.destinationNode = context.nodes.serverNode();
    // Node address data must be exactly one 4-byte node; any other size gets error code 2.
    if (payload.size() != 4) {
      record.endCode = kFinsTcpErrorLength;
      return Handled{finsTcpMessage(kFinsTcpErrorNotification, kFinsTcpErrorLength, {}), record};
    }
    const std::uint32_t requested = *readBe32(payload, 0);
    // Only the low byte is logged as the node asked for.
    record.sourceNode = static_cast<std::uint8_t>(requested);
    if (context.refusedNodeError) {
      record.endCode = static_cast<std::uint16_t>(*context.refusedNodeError);
      return Handled{finsTcpMessage(kFinsTcpErrorNotification, *context.refusedNodeError, {}), record};
    }
    // A request for node 0 draws the next node from the shared pool; any other value is accepted
    // as the client's node and kept in the session.
    const std::uint8_t client = requested == 0 ? context.nodes.assign() : static_cast<std::uint8_t>(requested);
    context.session.clientNode = client;
    // Offset Size Field
    //   0    16   header: "FINS", length 00 00 00 10, command 00 00 00 01, error code 0
    //  16     4   client node address
    //  20     4   server node address
    Bytes nodes;
    appendBe32(nodes, client);
    appendBe32(nodes, context.nodes.serverNode());
    // The node address reply is command 1 with error code 0.
    return Handled{finsTcpMessage(1, 0, nodes), record};
  }
  if (command == 2) {
    // The inner frame is logged as FinsTcp; a frame that gets no answer stays unanswered instead
    // of being wrapped.
    Handled inner = handleFinsFrame(Protocol::FinsTcp, payload, context);
    if (inner.reply) inner.reply = finsTcpMessage(2, 0, *inner.reply);
    return inner;
  }
  RequestRecord record;
  record.protocol = Protocol::FinsTcp;
  record.kind = RequestKind::FinsOther;
  // Only the low 16 bits of the command fit the record.
  record.command = static_cast<std::uint16_t>(command);
  record.endCode = kFinsTcpErrorUnsupported;
  return Handled{finsTcpMessage(kFinsTcpErrorNotification, kFinsTcpErrorUnsupported, {}), record};
}

}  // namespace

const char* toString(Protocol protocol) {
  switch (protocol) {
    case Protocol::McTcp: return "mc-tcp";
    case Protocol::McUdp: return "mc-udp";
    case Protocol::FinsUdp: return "fins-udp";
    case Protocol::FinsTcp: return "fins-tcp";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

FinsNodePool::FinsNodePool(std::uint8_t serverNode, std::uint8_t firstClientNode)
    : serverNode_(serverNode), next_(firstClientNode) {}

std::uint8_t FinsNodePool::assign() {
  for (;;) {
    // fetch_add gives each concurrent caller its own counter value. With first 254 and server 1,
    // the calls return 254, then 2, since 255, 0 and 1 are skipped.
    const auto node = static_cast<std::uint8_t>(next_.fetch_add(1) % 256);
    if (node != 0 && node != 255 && node != serverNode_) return node;
  }
}

Handled handleRequest(Protocol protocol, ByteView request, HandlerContext& context) {
  switch (protocol) {
    case Protocol::McTcp:
    case Protocol::McUdp: return handleMc(protocol, request, context);
    case Protocol::FinsUdp: return handleFinsFrame(protocol, request, context);
    case Protocol::FinsTcp: return handleFinsTcp(request, context);
  }
  // An out-of-range protocol value gets neither a reply nor a record.
  return {};
}

// ---- Stream framing --------------------------------------------------------------------------

StreamFramer::StreamFramer(Kind kind, std::size_t maxMessage) : kind_(kind), maxMessage_(maxMessage) {}

void StreamFramer::append(ByteView bytes) {
  // Consumed bytes are dropped only once they are half the buffer: a stream fed a few bytes at a
  // time then costs each byte a constant, not the whole buffer once per append.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    // With 100 bytes buffered and start_ at 50, the first 50 bytes are erased and start_ becomes
    // 0.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  const std::size_t end = buffer_.size();
  buffer_.resize(end + bytes.size());
  if (!bytes.empty()) std::memcpy(buffer_.data() + end, bytes.data(), bytes.size());
}

bool StreamFramer::startsMessageAt(std::size_t pos) const {
  static constexpr std::uint8_t kMcMarker[] = {0x50, 0x00};
  const ByteView marker = kind_ == Kind::Mc ? ByteView(kMcMarker) : ByteView(kFinsMagic);
  // Only the bytes left are compared, so a partial marker at the end of the buffer still counts as
  // a possible start.
  const std::size_t n = std::min(marker.size(), buffer_.size() - pos);
  return std::equal(marker.begin(), marker.begin() + static_cast<std::ptrdiff_t>(n),
                    buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
}

std::optional<std::size_t> StreamFramer::messageLength() const {
  const ByteView rest = ByteView(buffer_).subspan(start_);
  if (kind_ == Kind::Mc) {
    // An empty result from the reader passes through, and next() then waits for more bytes.
    const auto length = readLe16(rest, 7);
    if (!length) return std::nullopt;
    return 9 + std::size_t{*length};
  }
  const auto length = readBe32(rest, 4);
  if (!length) return std::nullopt;
  return 8 + std::size_t{*length};
}

std::optional<Bytes> StreamFramer::next() {
  // The smallest valid message is the bare header: 9 bytes for MC, 16 for FINS/TCP.
  const std::size_t minimum = kind_ == Kind::Mc ? 9 : 16;
  for (;;) {
    while (start_ < buffer_.size() && !startsMessageAt(start_)) {
      // Junk: skip straight to the next byte that could begin a marker.
      const std::uint8_t first = kind_ == Kind::Mc ? 0x50 : kFinsMagic[0];
      const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + 1);
      // With no candidate byte left, next equals the buffer size and every remaining byte counts
      // as dropped.
      const std::size_t next = static_cast<std::size_t>(std::find(from, buffer_.end(), first) - buffer_.begin());
      dropped_ += next - start_;
      start_ = next;
    }
    const auto length = messageLength();
    if (!length) return std::nullopt;
    // A FINS/TCP length field of 0 gives 8 < 16, so the marker byte is treated as junk and
    // scanning resumes one byte later.
    if (*length < minimum || *length > maxMessage_) {
      // Not a message after all: resynchronise after this byte.
      ++start_;
      ++dropped_;
      continue;
    }
    // Waits until the whole announced message has arrived.
    if (buffered() < *length) return std::nullopt;
    Bytes message(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + *length));
    // The copied bytes stay in the buffer until append() compacts it.
    start_ += *length;
    return message;
  }
}

}  // namespace morvek::plcsim
