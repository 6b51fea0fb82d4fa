#pragma once
// A snapshot read: every row a link serves read in one exchange, so the rows of one screen come
// from one moment of the PLC. MC random read (0403) or FINS multiple memory area read (0104); the
// reply gives each row its word, and a row that shows two words the next word as well. Pure: values and bytes in, bytes and values out. Any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comm/fins_frame.h"
#include "comm/frame_bytes.h"
#include "comm/mc_frame.h"

namespace morvek::comm {

// A row and the device text it shows.
struct RowDevice {
  int row = 0;
  std::string device;
  // The row shows a value of two words: its device's and the next word's, read in the same exchange.
  bool twoWords = false;
};

// What a snapshot reply gave: a word for every row read (in the order of rows()), or the fault.
struct SnapshotWords {
  ReplyFault fault = ReplyFault::Incomplete;
  std::uint16_t endCode = 0;
  std::vector<std::uint16_t> words;
  // Beside each row's word: the next word of a two-word row; none for the others, and for a
  // two-word row whose device is the last a frame can address.
  std::vector<std::optional<std::uint16_t>> nextWords;
};

// The word after a device's: the next number of a word device, sixteen numbers on for a bit device
// (a word of it spans sixteen points). No value past the last a frame can carry.
std::optional<McDevice> nextMcWord(McDevice device);
std::optional<FinsWord> nextFinsWord(FinsWord word);

// A row's word and the next one in one request, for a link that reads row by row: the MC batch read
// of two points (0401), the FINS memory area read (0101) of two items under the row's service ID. No
// value when the device text names nothing a frame can carry, or no word follows it.
std::optional<Bytes> buildMcPairRead(McMaker maker, std::string_view device);
std::optional<Bytes> buildFinsPairRead(FinsTransport transport, FinsRoute route, int row, std::string_view device);
// The two words of the reply to such a request (words holds both), or the fault. Strict as the
// one-word checks: FINS must answer this very request.
SnapshotWords readMcPair(ByteView reply);
SnapshotWords readFinsPair(ByteView request, ByteView reply, FinsTransport transport);

class SnapshotRead {
 public:
  // The rows whose device text names a device of the maker, in the order given; a row whose text
  // does not is left out (the caller marks it). No value when no row is left.
  static std::optional<SnapshotRead> forMc(McMaker maker, std::span<const RowDevice> rows);
  // Omron rows hold a decimal word address, bare for CIO or behind its area letter (D, W, H, A); the
  // areas mix in one request. The SID tells this snapshot's reply from a late one.
  static std::optional<SnapshotRead> forFins(FinsTransport transport, FinsRoute route, std::uint8_t sid,
                                             std::span<const RowDevice> rows);

  const Bytes& request() const { return request_; }
  // FINS: the same read under another service ID, so each exchange's reply is told from a late one.
  void setSid(std::uint8_t sid);
  // The rows read, in the order of the words of the reply.
  const std::vector<int>& rows() const { return rows_; }
  // The longest reply a complete answer can be (for a receive buffer).
  std::size_t replySize() const;

  // Strict: the reply must answer this very request with a success end code and one word a row.
  SnapshotWords read(ByteView reply) const;

 private:
  SnapshotRead() = default;

  bool fins_ = false;
  FinsTransport transport_ = FinsTransport::Udp;
  std::uint8_t sid_ = 0;
  Bytes request_;
  std::vector<int> rows_;
  // For each row read, the index of its next word among the points asked; -1 when none is.
  std::vector<int> nextPoint_;
  std::size_t points_ = 0;
  std::vector<std::uint8_t> areas_;  // FINS: the area of each row read, as its reply item must carry
};

}  // namespace morvek::comm
