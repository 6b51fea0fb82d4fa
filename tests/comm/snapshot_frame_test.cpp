// Frames that read a whole screen of words in one exchange: the MC random read (0403) and the FINS
// multiple memory area read (0104), requests and replies as hex vectors.

#include <gtest/gtest.h>

#include <vector>

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"
#include "comm/snapshot_read.h"
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;
using test::spaced;
using Words = std::vector<std::uint16_t>;

// Shorthands for the maker whose device numbering parseMcDevice and SnapshotRead::forMc use.
constexpr auto M = McMaker::Mitsubishi;
constexpr auto K = McMaker::Keyence;

TEST(McRandomReadRequest, AnyMixOfDevicesOfEitherMakersNumbering) {
  struct Case {
    const char* name;
    McMaker maker;
    std::vector<const char*> devices;
    const char* bytes;
  };
  const Case cases[] = {
      {"Mitsubishi D, X, W", M, {"D100", "X1A0", "W1F"},
       "50 00 00 FF FF 03 00 14 00 00 00 03 04 00 00 03 00 64 00 00 A8 A0 01 00 9C 1F 00 00 B4"},
      {"Keyence X, Y, D, B", K, {"X1005", "Y5", "D100", "B10"},
       "50 00 00 FF FF 03 00 18 00 00 00 03 04 00 00 04 00 40 06 00 9C 50 00 00 9D 64 00 00 A8 10 00 00 A0"},
      {"one point, top of the field", M, {"WFFFFFF"},
       "50 00 00 FF FF 03 00 0C 00 00 00 03 04 00 00 01 00 FF FF FF B4"},
  };
  // value() throws when a device text does not parse, so a bad table entry fails the test rather
  // than building a shorter frame.
  for (const Case& c : cases) {
    std::vector<McDevice> devices;
    for (const char* text : c.devices) devices.push_back(parseMcDevice(c.maker, text).value());
    const auto request = buildMcRandomReadRequest(devices);
    ASSERT_TRUE(request) << c.name;
    // Every request is 17 fixed bytes plus 4 per point; the length at bytes 7-8 counts from byte
    // 9, so three points give 29 - 9 = 20 = 0x14. Each point is a three-byte little-endian number
    // and one code byte, e.g. D100 as 64 00 00 then the code, WFFFFFF as FF FF FF.
    EXPECT_EQ(*request, hex(c.bytes)) << c.name << ": " << spaced(*request);
  }
}

// Limits: no points gives no frame, exactly kMaxRandomReadPoints is accepted at 17 + 4 per point,
// one more is refused, and a W number of 0x1000000 does not fit the three-byte field that the
// previous test filled with FFFFFF.
TEST(McRandomReadRequest, NoFrameForNoPointsTooManyOrANumberPastTheField) {
  EXPECT_FALSE(buildMcRandomReadRequest({}));
  const std::vector<McDevice> most(mc::kMaxRandomReadPoints, McDevice{mc::kCodeD, 0});
  ASSERT_TRUE(buildMcRandomReadRequest(most));
  EXPECT_EQ(buildMcRandomReadRequest(most)->size(), 17U + 4 * mc::kMaxRandomReadPoints);
  const std::vector<McDevice> tooMany(mc::kMaxRandomReadPoints + 1, McDevice{mc::kCodeD, 0});
  EXPECT_FALSE(buildMcRandomReadRequest(tooMany));
  const McDevice wide{mc::kCodeW, 0x1000000};
  EXPECT_FALSE(buildMcRandomReadRequest(std::span(&wide, 1)));
}

TEST(McWordsReply, WordsInOrderOrTheFault) {
  struct Case {
    const char* name;
    const char* bytes;
    std::size_t points;
    ReplyFault fault;
    Words words;
    std::uint16_t endCode;
  };
  // The length at bytes 7-8 counts the two-byte end code plus two bytes a word: 08 00 = 2 + 3 * 2.
  // Announcing 06 for three points is short, 08 for two points belongs to another request, bytes
  // past the announced length are ignored, and a non-zero end code (59 C0 read as 0xC059) stops
  // the words, so the error information after it is never read as data.
  const Case cases[] = {
      {"three words", "D0 00 00 FF FF 03 00 08 00 00 00 39 30 01 00 FF FF", 3, ReplyFault::None, {12345, 1, 65535}, 0},
      {"surplus after the announced length", "D0 00 00 FF FF 03 00 04 00 00 00 34 12 D0 00", 1, ReplyFault::None,
       {0x1234}, 0},
      {"refused: C059 with error information",
       "D0 00 00 FF FF 03 00 0B 00 59 C0 00 FF FF 03 00 03 04 00 00", 3, ReplyFault::ErrorEndCode, {}, 0xC059},
      {"announces fewer words than asked", "D0 00 00 FF FF 03 00 06 00 00 00 39 30 01 00", 3, ReplyFault::Incomplete,
       {}, 0},
      {"announces more words than asked", "D0 00 00 FF FF 03 00 08 00 00 00 39 30 01 00 FF FF", 2,
       ReplyFault::OtherRequest, {}, 0},
      {"cut short of its announced length", "D0 00 00 FF FF 03 00 08 00 00 00 39 30 01", 3, ReplyFault::Incomplete,
       {}, 0},
      {"a request, not a reply", "50 00 00 FF FF 03 00 08 00 00 00 39 30 01 00 FF FF", 3, ReplyFault::NotAReply, {},
       0},
      {"header only", "D0 00 00 FF FF 03 00 08", 3, ReplyFault::Incomplete, {}, 0},
      {"nothing", "", 3, ReplyFault::Incomplete, {}, 0},
  };
  // The endCode field carries a refused code and stays 0 for every other outcome, including the
  // faults found before the end code.
  for (const Case& c : cases) {
    const McWordsReply reply = checkMcWordsReply(hex(c.bytes), c.points);
    EXPECT_EQ(reply.fault, c.fault) << c.name;
    EXPECT_EQ(reply.words, c.words) << c.name;
    EXPECT_EQ(reply.endCode, c.endCode) << c.name;
  }
}

// The route's two numbers show up in every FINS request below as 0A at offset 4 and 14 at offset
// 7; the SID argument sits at offset 9.
constexpr FinsRoute kRoute{10, 20};

// Each item is an area byte, a big-endian word address and a zero bit byte, so 100 becomes B0 00
// 64 00 after the 12-byte frame head with command 01 04. Over TCP a 16-byte header goes in front,
// and its length 0x20 = 32 counts its last 8 bytes plus the 24-byte frame.
TEST(FinsMultiReadRequest, CioWordsOverUdpAndTcp) {
  const Words addresses = {100, 0, 65535};
  const char* frame = "80 00 02 00 0A 00 00 14 00 10 01 04 B0 00 64 00 B0 00 00 00 B0 FF FF 00";
  EXPECT_EQ(buildFinsMultiReadRequest(FinsTransport::Udp, kRoute, 0x10, addresses).value(), hex(frame));
  EXPECT_EQ(buildFinsMultiReadRequest(FinsTransport::Tcp, kRoute, 0x10, addresses).value(),
            hex(std::string("46 49 4E 53 00 00 00 20 00 00 00 02 00 00 00 00 ") + frame));
  // No items give no request; the frame is 12 bytes plus 4 per item, up to kMaxMultiReadItems and
  // not one more.
  EXPECT_FALSE(buildFinsMultiReadRequest(FinsTransport::Udp, kRoute, 0, Words{}));
  const Words most(fins::kMaxMultiReadItems, 7);
  EXPECT_EQ(buildFinsMultiReadFrame(kRoute, 0, most).value().size(), 12 + 4 * fins::kMaxMultiReadItems);
  const Words tooMany(fins::kMaxMultiReadItems + 1, 7);
  EXPECT_FALSE(buildFinsMultiReadFrame(kRoute, 0, tooMany));
}

// Areas mix in one request; each reply item must carry the area asked at its place.
TEST(FinsMultiReadRequest, AreasMixInOneRequest) {
  // The row text picks the area: a bare number reads B0, D reads 82, W B1, H B2 and A B3, so A448
  // becomes B3 01 C0 00 with 448 = 0x1C0.
  const std::vector<RowDevice> rows = {{1, "100"}, {2, "D100"}, {3, "W10"}, {4, "H5"}, {5, "A448"}};
  const auto snapshot = SnapshotRead::forFins(FinsTransport::Udp, kRoute, 0x10, rows);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->request(), hex("80 00 02 00 0A 00 00 14 00 10 01 04 "
                                     "B0 00 64 00 82 00 64 00 B1 00 0A 00 B2 00 05 00 B3 01 C0 00"));
  // Reply items are an area byte then a big-endian word, after the end code 00 00 at offsets
  // 12-13: B0 00 01 gives 1.
  const char* reply = "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 00 01 82 00 02 B1 00 03 B2 00 04 B3 00 05";
  EXPECT_EQ(snapshot->read(hex(reply)).words, (Words{1, 2, 3, 4, 5}));
  // The words of DM and W swapped: each item names its area, and these are not the ones asked.
  const char* swapped = "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 00 01 B1 00 03 82 00 02 B2 00 04 B3 00 05";
  // Each item's area byte is matched against the request's area at the same place, not just the
  // item count.
  EXPECT_EQ(snapshot->read(hex(swapped)).fault, ReplyFault::OtherRequest);
}

// Mitsubishi's other devices in one random read, each point with its code; Keyence has none of them.
TEST(McRandomRead, DevicesOfEveryKindInOneRequest) {
  // SM400 gives 90 01 00 and SB1F gives 1F 00 00, so the number is read as decimal or hex per
  // device; five points take 17 + 20 = 37 bytes, announced as 37 - 9 = 28 = 0x1C.
  const std::vector<RowDevice> rows = {{1, "M100"}, {2, "SM400"}, {3, "ZR10"}, {4, "TN5"}, {5, "SB1F"}};
  const auto snapshot = SnapshotRead::forMc(M, rows);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->request(), hex("50 00 00 FF FF 03 00 1C 00 00 00 03 04 00 00 05 00 "
                                     "64 00 00 90 90 01 00 91 0A 00 00 B0 05 00 00 C2 1F 00 00 A1"));
  // Under Keyence numbering none of these rows parses, so all are left out and an empty set gives
  // no snapshot, as at the end of the next test.
  EXPECT_FALSE(SnapshotRead::forMc(K, rows));
}

TEST(FinsWordsReply, WordsInOrderOrTheFault) {
  constexpr auto U = FinsTransport::Udp;
  constexpr auto T = FinsTransport::Tcp;
  struct Case {
    const char* name;
    FinsTransport transport;
    const char* bytes;
    std::size_t items;
    ReplyFault fault;
    Words words;
  };
  // In the FINS cases the end code sits at offsets 12-13 and 00 40 still counts as success. A
  // refusal stops at the end code; SID 11 against 10, command 01 01 against 01 04, or a wrong area
  // byte belong to another request. A first byte of 80 lacks the reply bit. Over TCP the length
  // 0x1F = 31 covers 8 header bytes plus a 23-byte frame, and bytes past it are ignored.
  const Case cases[] = {
      {"three words", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00 01 B0 FF FF", 3, ReplyFault::None,
       {12345, 1, 65535}},
      {"over TCP, surplus after the announced length", T,
       "46 49 4E 53 00 00 00 1F 00 00 00 02 00 00 00 00 "
       "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00 01 B0 FF FF 46 49",
       3, ReplyFault::None, {12345, 1, 65535}},
      {"success with the PLC's non-fatal error flag", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 00 40 B0 12 34", 1,
       ReplyFault::None, {0x1234}},
      {"refused: undefined command", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 04 01", 3, ReplyFault::ErrorEndCode, {}},
      {"other SID", U, "C0 00 02 00 14 00 00 0A 00 11 01 04 00 00 B0 30 39", 1, ReplyFault::OtherRequest, {}},
      {"reply to a one-word read", U, "C0 00 02 00 14 00 00 0A 00 10 01 01 00 00 30 39", 1, ReplyFault::OtherRequest,
       {}},
      {"an item of another area", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 82 00 01", 2,
       ReplyFault::OtherRequest, {}},
      {"one item short", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00", 2, ReplyFault::Incomplete,
       {}},
      {"more items than asked", U, "C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39 B0 00 01", 1,
       ReplyFault::OtherRequest, {}},
      {"a command, not a reply", U, "80 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30 39", 1, ReplyFault::NotAReply,
       {}},
      {"TCP cut short of its announced length", T,
       "46 49 4E 53 00 00 00 1F 00 00 00 02 00 00 00 00 C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 B0 30", 3,
       ReplyFault::Incomplete, {}},
      {"nothing", U, "", 1, ReplyFault::Incomplete, {}},
  };
  for (const Case& c : cases) {
    // Checked against SID 0x10 and the item count; words come out only when there is no fault.
    const FinsWordsReply reply = checkFinsMultiReadReply(hex(c.bytes), c.transport, 0x10, c.items);
    EXPECT_EQ(reply.fault, c.fault) << c.name;
    EXPECT_EQ(reply.words, c.words) << c.name;
  }
}


TEST(SnapshotRead, RowsWithoutADeviceAreLeftOutAndTheWordsFollowTheRowsRead) {
  // Rows whose text does not parse under the maker's numbering (Q5) or is empty are dropped, and
  // rows() lists the row numbers kept, in order, so words[i] belongs to rows()[i].
  const std::vector<RowDevice> mcRows = {{1, "D100"}, {2, "Q5"}, {3, "X1A0"}, {4, ""}, {5, "W1F"}};
  const auto mc = SnapshotRead::forMc(M, mcRows);
  ASSERT_TRUE(mc);
  EXPECT_EQ(mc->rows(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(mc->request(),
            hex("50 00 00 FF FF 03 00 14 00 00 00 03 04 00 00 03 00 64 00 00 A8 A0 01 00 9C 1F 00 00 B4"));
  // The expected reply size is 11 bytes up to the end code plus 2 per point: 11 + 2 * 3 = 17.
  EXPECT_EQ(mc->replySize(), 17U);
  const SnapshotWords words = mc->read(hex("D0 00 00 FF FF 03 00 08 00 00 00 39 30 05 00 FF FF"));
  EXPECT_EQ(words.fault, ReplyFault::None);
  EXPECT_EQ(words.words, (Words{12345, 5, 65535}));
  // A reply to a read of fewer rows (say, one sent before a row's device changed) gives nothing.
  EXPECT_EQ(mc->read(hex("D0 00 00 FF FF 03 00 06 00 00 00 39 30 05 00")).fault, ReplyFault::Incomplete);

  // 12A does not parse as a CIO number and 65536 overflows the 16-bit word address, so only rows 1
  // and 4 are read.
  const std::vector<RowDevice> finsRows = {{1, "100"}, {2, "12A"}, {4, "0"}, {6, "65536"}};
  const auto fins = SnapshotRead::forFins(FinsTransport::Udp, kRoute, 0x21, finsRows);
  ASSERT_TRUE(fins);
  EXPECT_EQ(fins->rows(), (std::vector<int>{1, 4}));
  EXPECT_EQ(fins->request(), hex("80 00 02 00 0A 00 00 14 00 21 01 04 B0 00 64 00 B0 00 00 00"));
  // The expected FINS reply is 14 bytes up to the end code plus 3 per item, 14 + 2 * 3 = 20, and
  // over TCP 16 more, 36.
  EXPECT_EQ(fins->replySize(), 20U);
  EXPECT_EQ(fins->read(hex("C0 00 02 00 14 00 00 0A 00 21 01 04 00 00 B0 30 39 B0 00 01")).words, (Words{12345, 1}));
  // The reply to an earlier snapshot, arriving late, is not this one's.
  EXPECT_EQ(fins->read(hex("C0 00 02 00 14 00 00 0A 00 20 01 04 00 00 B0 30 39 B0 00 01")).fault,
            ReplyFault::OtherRequest);
  EXPECT_EQ(SnapshotRead::forFins(FinsTransport::Tcp, kRoute, 0x21, finsRows)->replySize(), 36U);

  // The same read kept for the next cycle under a new service ID: the SID byte and the reply it
  // takes change, nothing else; over TCP the SID sits behind the 16-byte header.
  auto next = *fins;
  // setSid changes the request's SID byte and the SID a reply must carry; a reply with the old
  // 0x21 is now another request's.
  next.setSid(0x22);
  EXPECT_EQ(next.request(), hex("80 00 02 00 0A 00 00 14 00 22 01 04 B0 00 64 00 B0 00 00 00"));
  EXPECT_EQ(next.read(hex("C0 00 02 00 14 00 00 0A 00 21 01 04 00 00 B0 30 39 B0 00 01")).fault,
            ReplyFault::OtherRequest);
  EXPECT_EQ(next.read(hex("C0 00 02 00 14 00 00 0A 00 22 01 04 00 00 B0 30 39 B0 00 01")).words, (Words{12345, 1}));
  auto overTcp = *SnapshotRead::forFins(FinsTransport::Tcp, kRoute, 0x21, finsRows);
  // Over TCP the new SID lands at 16 + 9 = offset 25 and the header's length is unchanged.
  overTcp.setSid(0x7F);
  EXPECT_EQ(overTcp.request(), hex("46 49 4E 53 00 00 00 1C 00 00 00 02 00 00 00 00"
                                   "80 00 02 00 0A 00 00 14 00 7F 01 04 B0 00 64 00 B0 00 00 00"));
  auto mcKept = *mc;
  mcKept.setSid(0x22);  // MC has no service ID: the request stays as it was
  EXPECT_EQ(mcKept.request(), mc->request());

  // When no row has a usable device there is nothing to read, so neither maker nor transport gives
  // a snapshot.
  const std::vector<RowDevice> nothing = {{1, "Q5"}, {2, ""}};
  EXPECT_FALSE(SnapshotRead::forMc(K, nothing));
  EXPECT_FALSE(SnapshotRead::forFins(FinsTransport::Udp, kRoute, 0, nothing));
}

// A row that shows two words reads its device and the next word in the same exchange: the word after
// a word device's number, sixteen points on for a bit device; the reply gives the row both.
TEST(SnapshotRead, TwoWordRowsReadTheNextWordBesideTheirOwn) {
  using Next = std::vector<std::optional<std::uint16_t>>;
  // D16777215 is the top of the three-byte field, so it has no next word: the row reads one point
  // and is kept, not refused.
  const std::vector<RowDevice> mcRows = {
      {1, "D100", true}, {2, "X1A0", true}, {3, "D5", false}, {4, "D16777215", true}};
  const auto mc = SnapshotRead::forMc(M, mcRows);
  ASSERT_TRUE(mc);
  EXPECT_EQ(mc->rows(), (std::vector<int>{1, 2, 3, 4}));
  // Six points: D100 and D101, X1A0 and X1B0 (0x1A0 + 0x10), D5 alone, and DFFFFFF alone; the
  // reply size is 11 + 2 * 6 = 23.
  EXPECT_EQ(mc->request(), hex("50 00 00 FF FF 03 00 20 00 00 00 03 04 00 00 06 00 "
                               "64 00 00 A8 65 00 00 A8 A0 01 00 9C B0 01 00 9C 05 00 00 A8 FF FF FF A8"));
  EXPECT_EQ(mc->replySize(), 23U);
  const SnapshotWords words =
      mc->read(hex("D0 00 00 FF FF 03 00 0E 00 00 00 70 11 01 00 05 00 00 00 FF FF 07 00"));
  EXPECT_EQ(words.fault, ReplyFault::None);
  EXPECT_EQ(words.words, (Words{0x1170, 5, 0xFFFF, 7}));
  // nextWords lines up with rows(): the word beside each row's own, or nullopt where the row asked
  // one word (row 3) or no next word exists (row 4).
  EXPECT_EQ(words.nextWords, (Next{1, 0, std::nullopt, std::nullopt}));
  // A reply with one word a row (a read before the row showed two words) is not this request's.
  EXPECT_EQ(mc->read(hex("D0 00 00 FF FF 03 00 0A 00 00 00 70 11 05 00 FF FF 07 00")).fault, ReplyFault::Incomplete);

  const std::vector<RowDevice> finsRows = {{1, "D100", true}, {2, "100", false}, {3, "W65535", true}};
  const auto fins = SnapshotRead::forFins(FinsTransport::Udp, kRoute, 0x10, finsRows);
  ASSERT_TRUE(fins);
  // D100 reads 82 00 64 and 82 00 65, while W65535 is the top of the 16-bit address and so reads
  // its own word only.
  EXPECT_EQ(fins->request(), hex("80 00 02 00 0A 00 00 14 00 10 01 04 82 00 64 00 82 00 65 00 B0 00 64 00 B1 FF FF 00"));
  const SnapshotWords finsWords =
      fins->read(hex("C0 00 02 00 14 00 00 0A 00 10 01 04 00 00 82 11 70 82 00 01 B0 00 07 B1 00 09"));
  EXPECT_EQ(finsWords.fault, ReplyFault::None);
  EXPECT_EQ(finsWords.words, (Words{0x1170, 7, 9}));
  EXPECT_EQ(finsWords.nextWords, (Next{1, std::nullopt, std::nullopt}));
}

// A link that reads row by row reads a two-word row's words in one request of two points.
TEST(PairRead, TwoConsecutiveWordsOfOneRowInOneRequest) {
  // A single read of two consecutive points from D100: the device in the same four-byte layout,
  // then the count 02 00.
  EXPECT_EQ(buildMcPairRead(M, "D100"), hex("50 00 00 FF FF 03 00 0C 00 00 00 01 04 00 00 64 00 00 A8 02 00"));
  EXPECT_FALSE(buildMcPairRead(M, "D16777215"));  // no word follows the last the field can carry
  // Q5 is not a Mitsubishi device, so there is no frame.
  EXPECT_FALSE(buildMcPairRead(M, "Q5"));
  // Length 06 is the end code plus two words, read as 0x1170 and 1; 04 has only one word and is
  // short.
  const SnapshotWords mc = readMcPair(hex("D0 00 00 FF FF 03 00 06 00 00 00 70 11 01 00"));
  EXPECT_EQ(mc.fault, ReplyFault::None);
  EXPECT_EQ(mc.words, (Words{0x1170, 1}));
  EXPECT_EQ(readMcPair(hex("D0 00 00 FF FF 03 00 04 00 00 00 70 11")).fault, ReplyFault::Incomplete);

  // readFinsPair gets the request itself, so the reply must carry the SID byte that frame holds
  // (02 here); a reply with 03 is another row's.
  const auto fins = buildFinsPairRead(FinsTransport::Udp, kRoute, 3, "D100");
  ASSERT_TRUE(fins);
  // Command 01 01 reads D100 as 82 00 64 00, followed by a big-endian count of 00 02.
  EXPECT_EQ(*fins, hex("80 00 02 00 0A 00 00 14 00 02 01 01 82 00 64 00 00 02"));
  // D65535 is the last 16-bit address, so no second word follows it.
  EXPECT_FALSE(buildFinsPairRead(FinsTransport::Udp, kRoute, 3, "D65535"));
  const SnapshotWords words =
      readFinsPair(*fins, hex("C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 11 70 00 01"), FinsTransport::Udp);
  EXPECT_EQ(words.fault, ReplyFault::None);
  EXPECT_EQ(words.words, (Words{0x1170, 1}));
  struct Bad {
    const char* name;
    const char* bytes;
    ReplyFault fault;
  };
  const Bad bad[] = {
      {"one word only", "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 11 70", ReplyFault::Incomplete},
      {"three words", "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 11 70 00 01 00 02", ReplyFault::OtherRequest},
      {"another row's SID", "C0 00 02 00 14 00 00 0A 00 03 01 01 00 00 11 70 00 01", ReplyFault::OtherRequest},
      {"refused", "C0 00 02 00 14 00 00 0A 00 02 01 01 11 03", ReplyFault::ErrorEndCode},
  };
  for (const Bad& c : bad) {
    const SnapshotWords reply = readFinsPair(*fins, hex(c.bytes), FinsTransport::Udp);
    EXPECT_EQ(reply.fault, c.fault) << c.name;
    EXPECT_TRUE(reply.words.empty()) << c.name;
  }
  const auto overTcp = buildFinsPairRead(FinsTransport::Tcp, kRoute, 3, "D100");
  ASSERT_TRUE(overTcp);
  // The TCP header's length 0x1A = 26 counts its last 8 bytes plus the 18-byte frame.
  const SnapshotWords tcp = readFinsPair(*overTcp,
                                         hex("46 49 4E 53 00 00 00 1A 00 00 00 02 00 00 00 00 "
                                             "C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 11 70 00 01"),
                                         FinsTransport::Tcp);
  EXPECT_EQ(tcp.fault, ReplyFault::None);
  EXPECT_EQ(tcp.words, (Words{0x1170, 1}));
}

}  // namespace
}  // namespace morvek::comm
