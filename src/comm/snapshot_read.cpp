#include "comm/snapshot_read.h"

namespace morvek::comm {

std::optional<SnapshotRead> SnapshotRead::forMc(McMaker maker, std::span<const RowDevice> rows) {
  SnapshotRead snapshot;
  std::vector<McDevice> devices;
  for (const RowDevice& row : rows) {
    const auto device = parseMcDevice(maker, row.device);
    if (!device || devices.size() == mc::kMaxRandomReadPoints) continue;
    devices.push_back(*device);
    snapshot.rows_.push_back(row.row);
  }
  auto request = buildMcRandomReadRequest(devices);
  if (!request) return std::nullopt;
  snapshot.request_ = std::move(*request);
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
    snapshot.areas_.push_back(word->area);
    snapshot.rows_.push_back(row.row);
  }
  auto request = buildFinsMultiReadRequest(transport, route, sid, words);
  if (!request) return std::nullopt;
  snapshot.request_ = std::move(*request);
  return snapshot;
}

void SnapshotRead::setSid(std::uint8_t sid) {
  if (!fins_) return;
  sid_ = sid;
  request_[finsFrameOffset(transport_) + fins::kSidOffset] = sid;
}

std::size_t SnapshotRead::replySize() const {
  if (!fins_) return mc::kHeaderSize + 2 + 2 * rows_.size();
  return finsFrameOffset(transport_) + 14 + 3 * rows_.size();
}

SnapshotWords SnapshotRead::read(ByteView reply) const {
  SnapshotWords result;
  if (fins_) {
    FinsWordsReply words = checkFinsMultiReadReply(reply, transport_, sid_, areas_);
    result.fault = words.fault;
    result.endCode = words.endCode;
    result.words = std::move(words.words);
  } else {
    McWordsReply words = checkMcWordsReply(reply, rows_.size());
    result.fault = words.fault;
    result.endCode = words.endCode;
    result.words = std::move(words.words);
  }
  return result;
}

}  // namespace morvek::comm
