/*
 * Builds and reads the requests that fetch rows' words from an MC or FINS PLC: pair reads for a
 * link that reads row by row, and snapshot reads that gather many rows into one request. The
 * SnapshotRead factories parse each row's device and record its row. For a two-word row, while
 * there is room, they add the next word as an extra point and remember its index. read() walks the
 * reply's words in that same order, giving each row its word and, where asked, its next word.
 * setSid changes the stored SID and the request bytes together, so read() checks the reply against
 * the SID actually sent.
 */
#include "comm/snapshot_read.h"

namespace morvek::comm {

std::optional<McDevice> nextMcWord(McDevice device) {
  // A word of a bit device spans sixteen points, so the word after number 100 starts at 116; a
  // word device just moves to 101.
  const std::uint32_t step = isMcBitDevice(device.code) ? 16 : 1;
  // The comparison subtracts from the maximum rather than adding to the number, so the check never
  // forms number + step.
  if (device.number > mc::kMaxDeviceNumber - step) return std::nullopt;
  return McDevice{device.code, device.number + step};
}

std::optional<FinsWord> nextFinsWord(FinsWord word) {
  // 0xFFFF is the last 16-bit address; adding one would wrap to 0.
  if (word.address == 0xFFFF) return std::nullopt;
  return FinsWord{word.area, static_cast<std::uint16_t>(word.address + 1)};
}

std::optional<Bytes> buildMcPairRead(McMaker maker, std::string_view device) {
  const auto head = parseMcDevice(maker, device);
  if (!head || !nextMcWord(*head)) return std::nullopt;
  return buildMcReadRequest(*head, 2);
}

std::optional<Bytes> buildFinsPairRead(FinsTransport transport, FinsRoute route, int row, std::string_view device) {
  const auto head = parseFinsWord(device);
  // A row without a service ID gets no request, just like an unreadable device.
  const auto sid = finsSidForRow(row);
  if (!head || !sid || !nextFinsWord(*head)) return std::nullopt;
  Bytes frame = buildFinsReadFrame(route, *sid, *head, 2);
  return transport == FinsTransport::Tcp ? wrapFinsTcp(frame) : frame;
}

SnapshotWords readMcPair(ByteView reply) {
  McWordsReply words = checkMcWordsReply(reply, 2);
  return SnapshotWords{words.fault, words.endCode, std::move(words.words), {}};
}

SnapshotWords readFinsPair(ByteView request, ByteView reply, FinsTransport transport) {
  const ReplyCheck check = checkFinsReplyTo(request, reply, transport, true);
  SnapshotWords result{check.fault, check.endCode, {}, {}};
  if (check.fault != ReplyFault::None) return result;
  // Over TCP the frame ends where the header says (checkFinsReplyTo has checked it is all there).
  const ByteView frame = transport == FinsTransport::Tcp
                             ? reply.subspan(fins::kTcpHeaderSize, *finsTcpAnnouncedLength(reply) - fins::kTcpHeaderSize)
                             : reply;
  // The reply's words begin 14 bytes into the frame, and a full answer is exactly 14 + 4 bytes.
  constexpr std::size_t kDataOffset = 14;
  const auto first = readBe16(frame, kDataOffset);
  const auto second = readBe16(frame, kDataOffset + 2);
  if (!first || !second || frame.size() != kDataOffset + 4) {
    // A missing second word means the reply was cut short; any other mismatch, such as extra
    // bytes, is taken as a reply to some other request.
    result.fault = !second ? ReplyFault::Incomplete : ReplyFault::OtherRequest;
    return result;
  }
  result.words = {*first, *second};
  return result;
}

std::optional<SnapshotRead> SnapshotRead::forMc(McMaker maker, std::span<const RowDevice> rows) {
  SnapshotRead snapshot;
  std::vector<McDevice> devices;
  for (const RowDevice& row : rows) {
    const auto device = parseMcDevice(maker, row.device);
    // Unparsable rows are skipped, and once the point limit is reached every later row is skipped
    // too.
    if (!device || devices.size() == mc::kMaxRandomReadPoints) continue;
    devices.push_back(*device);
    snapshot.rows_.push_back(row.row);
    const auto next = row.twoWords ? nextMcWord(*device) : std::nullopt;
    // Room is judged after the row's own word is added, so a two-word row that takes the last
    // point gets nextPoint -1 and no next word.
    const bool room = devices.size() < mc::kMaxRandomReadPoints;
    // The index is the current size, which is the slot the next word is about to fill.
    snapshot.nextPoint_.push_back(next && room ? static_cast<int>(devices.size()) : -1);
    if (next && room) devices.push_back(*next);
  }
  auto request = buildMcRandomReadRequest(devices);
  if (!request) return std::nullopt;
  snapshot.request_ = std::move(*request);
  snapshot.points_ = devices.size();
  return snapshot;
}

std::optional<SnapshotRead> SnapshotRead::forFins(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                                  std::span<const RowDevice> rows) {
  SnapshotRead snapshot;
  snapshot.fins_ = true;
  snapshot.transport_ = transport;
  snapshot.sid_ = sid;
  std::vector<FinsWord> words;
  for (const RowDevice& row : rows) {
    const auto word = parseFinsWord(row.device);
    if (!word || words.size() == fins::kMaxMultiReadItems) continue;
    words.push_back(*word);
    // areas_ holds one entry per point, next words included, so each reply item can be checked
    // against it.
    snapshot.areas_.push_back(word->area);
    snapshot.rows_.push_back(row.row);
    const auto next = row.twoWords ? nextFinsWord(*word) : std::nullopt;
    const bool room = words.size() < fins::kMaxMultiReadItems;
    snapshot.nextPoint_.push_back(next && room ? static_cast<int>(words.size()) : -1);
    if (next && room) {
      words.push_back(*next);
      snapshot.areas_.push_back(next->area);
    }
  }
  auto request = buildFinsMultiReadRequest(transport, route, sid, words);
  if (!request) return std::nullopt;
  snapshot.request_ = std::move(*request);
  snapshot.points_ = words.size();
  return snapshot;
}

void SnapshotRead::setSid(std::uint8_t sid) {
  if (!fins_) return;
  sid_ = sid;
  // The SID byte is patched in place, so the same request can be resent under a new ID.
  request_[finsFrameOffset(transport_) + fins::kSidOffset] = sid;
}

std::size_t SnapshotRead::replySize() const {
  // MC needs 2 bytes of end code plus 2 bytes per point; FINS needs 14 bytes plus 3 per point, so
  // 16 points add 48 bytes.
  if (!fins_) return mc::kHeaderSize + 2 + 2 * points_;
  return finsFrameOffset(transport_) + 14 + 3 * points_;
}

SnapshotWords SnapshotRead::read(ByteView reply) const {
  SnapshotWords result;
  std::vector<std::uint16_t> points;
  if (fins_) {
    FinsWordsReply words = checkFinsMultiReadReply(reply, transport_, sid_, areas_);
    result.fault = words.fault;
    result.endCode = words.endCode;
    points = std::move(words.words);
  } else {
    McWordsReply words = checkMcWordsReply(reply, points_);
    result.fault = words.fault;
    result.endCode = words.endCode;
    points = std::move(words.words);
  }
  // On a fault, words and nextWords stay empty.
  if (result.fault != ReplyFault::None) return result;
  // The points in the order asked: each row's word, a two-word row's next word right after it.
  std::size_t at = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // at advances once per row, plus once more for each next word, matching the point order the
    // factories built.
    result.words.push_back(points[at++]);
    if (nextPoint_[i] >= 0) result.nextWords.push_back(points[at++]);
    else result.nextWords.push_back(std::nullopt);
  }
  return result;
}

}  // namespace morvek::comm
