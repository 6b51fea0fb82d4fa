// Random and mutated replies into every reply reader: no read past the end (AddressSanitizer
// watches), and every value that comes out agrees with the bytes it came from.

#include <gtest/gtest.h>

#include "comm/fins_frame.h"
#include "comm/frame_mutator.h"
#include "comm/mc_frame.h"
#include "comm/test_hex.h"

namespace morvek::comm {
namespace {

using test::hex;

// Rounds per test: each round takes one mutated reply from the corpus and feeds it to every reader
// below.
constexpr int kRounds = 20000;

TEST(ReplyParserFuzz, McReaders) {
  // Seeds for the mutator: a 13-byte reply carrying one word, an 11-byte reply that ends at its
  // end code, and the probe's expected reply.
  const std::vector<Bytes> corpus = {
      hex("D0 00 00 FF FF 03 00 04 00 00 00 39 30"),
      hex("D0 00 00 FF FF 03 00 02 00 00 00"),
      probeMcExpectedReply(),
  };
  test::FrameMutator mutator(1);
  for (int round = 0; round < kRounds; ++round) {
    const Bytes reply = mutator.next(corpus);
    const auto word = mcResponseWord(reply);
    // The word reader depends only on length, never on content: 13 bytes put a little-endian word
    // at offsets 11 and 12, so the seed's 39 30 reads as 0x3039 = 12345.
    ASSERT_EQ(word.has_value(), reply.size() >= 13) << test::spaced(reply);
    if (word) {
      ASSERT_EQ(*word, reply[11] | (reply[12] << 8));
    }

    // Cutting to the announced length may only drop a tail: the result is never longer than the
    // reply and is always a prefix of it.
    const Bytes cut = cutToAnnouncedMcLength(reply);
    ASSERT_LE(cut.size(), reply.size());
    ASSERT_TRUE(std::equal(cut.begin(), cut.end(), reply.begin()));
    // With the flag false only the exact expected bytes pass; with true a reply passes when its
    // cut equals them, so bytes past the announced length may remain.
    if (isProbeMcReply(reply, false)) {
      ASSERT_EQ(reply, probeMcExpectedReply());
    }
    if (isProbeMcReply(reply, true)) {
      ASSERT_EQ(cut, probeMcExpectedReply());
    }

    // Both modes: any fault leaves no word, and a pass implies at least 11 bytes, the D0 00 start,
    // end code 0, and a word exactly when one was asked, equal to mcResponseWord's.
    for (const bool expectWord : {true, false}) {
      const ReplyCheck check = checkMcReply(reply, expectWord);
      if (check.fault != ReplyFault::None) {
        ASSERT_FALSE(check.word);
        continue;
      }
      ASSERT_GE(reply.size(), 11U);
      ASSERT_EQ(reply[0], 0xD0);
      ASSERT_EQ(reply[1], 0x00);
      ASSERT_EQ(mcEndCode(reply), 0);
      ASSERT_EQ(check.word.has_value(), expectWord);
      if (expectWord) {
        ASSERT_EQ(check.word, word);
      }
    }
  }
}

TEST(ReplyParserFuzz, FinsReaders) {
  const std::vector<Bytes> corpus = {
      hex("C0 00 02 00 14 00 00 0A 00 02 01 01 00 00 30 39"),
      hex("46 49 4E 53 00 00 00 18 00 00 00 02 00 00 00 00 C0 00 02 00 15 00 00 0A 00 02 01 01 00 00 AB CD"),
      hex("46 49 4E 53 00 00 00 10 00 00 00 01 00 00 00 00 00 00 00 15 00 00 00 0A"),
      probeFinsEchoExpectedReply(FinsRoute{1, 10}),
  };
  test::FrameMutator mutator(2);
  for (int round = 0; round < kRounds; ++round) {
    const Bytes reply = mutator.next(corpus);
    // The same bytes are read as both transports; finsFrameOffset gives where the frame starts,
    // and each reader's length threshold counts from there.
    for (const FinsTransport transport : {FinsTransport::Udp, FinsTransport::Tcp}) {
      const std::size_t base = finsFrameOffset(transport);
      const auto word = finsResponseWord(reply, transport);
      ASSERT_EQ(word.has_value(), reply.size() >= base + 16);
      ASSERT_EQ(finsEndCode(reply, transport).has_value(), reply.size() >= base + 14);
      ASSERT_EQ(finsResponseSid(reply, transport).has_value(), reply.size() >= base + 10);

      // Checked as SID 2, a read command, word expected: a pass must carry that word and SID, have
      // bit 0x40 set in the frame's first byte, and over TCP announce no more than arrived.
      const ReplyCheck check = checkFinsReply(reply, transport, 2, fins::kCommandRead, true);
      if (check.fault == ReplyFault::None) {
        ASSERT_TRUE(check.word);
        ASSERT_EQ(check.word, word);
        ASSERT_EQ(finsResponseSid(reply, transport), 2);
        ASSERT_NE(reply[base] & 0x40, 0);
        if (transport == FinsTransport::Tcp) {
          ASSERT_LE(finsTcpAnnouncedLength(reply).value(), reply.size());
        }
      } else {
        ASSERT_FALSE(check.word);
      }
    }
    // The node-address parser depends only on a 24-byte length, and any reply the recogniser
    // accepts must also parse.
    const auto nodes = parseFinsNodeAddressReply(reply);
    ASSERT_EQ(nodes.has_value(), reply.size() >= 24);
    if (isFinsNodeAddressReply(reply)) {
      ASSERT_TRUE(nodes);
    }
    if (isProbeFinsEchoReply(reply, FinsRoute{1, 10})) {
      ASSERT_EQ(reply.size(), 19U);
    }
  }
}

}  // namespace
}  // namespace morvek::comm
