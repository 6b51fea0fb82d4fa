// The per-row recording behind the trend windows: slotCount, folding of fast
// hand-overs, bounded memory, a new trend for a new device, write marks.

#include <gtest/gtest.h>

#include "trend/trend_recorder.h"

namespace {

using namespace morvek::trend;
using namespace std::chrono_literals;

const TrendSource kD100{QStringLiteral("D100"), 1};
// A start far from the clock's zero, so offsets such as at(-1s) still lie on the same timeline.
const TimePoint kT0 = TimePoint(1000h);

TimePoint at(std::chrono::milliseconds offset) { return kT0 + offset; }
// The offset in the recorder's own ms, the unit of timeMs and startMs.
std::int64_t ms(std::chrono::milliseconds offset) { return TrendRecorder::toMs(at(offset)); }

TEST(TrendRecorder, SlowHandOversKeepTheirOwnTimeAndValue) {
    TrendRecorder rec;
    rec.recordValue(1, kD100, at(0ms), 5);
    rec.recordValue(1, kD100, at(1000ms), 7);
    rec.recordValue(1, kD100, at(2000ms), 65535);
    // Hand-overs a second apart each get their own slot; extracting from before the first returns
    // all three, and 65535 marks every bit as ever on.
    const TrendExtract all = rec.extract(1, at(-1s));
    ASSERT_EQ(all.samples.size(), 3u);
    EXPECT_EQ(all.samples[0].timeMs, ms(0ms));
    EXPECT_EQ(all.samples[1].last, 7);
    EXPECT_EQ(all.samples[2].last, 65535);
    EXPECT_EQ(all.samples[2].bitsEverOn, 0xFFFF);
    EXPECT_EQ(all.source, kD100);
    // From a moment between hand-overs: led by the value in force then.
    const TrendExtract later = rec.extract(1, at(1500ms));
    ASSERT_EQ(later.samples.size(), 2u);
    EXPECT_EQ(later.samples[0].last, 7);
    // Other rows hold nothing.
    EXPECT_TRUE(rec.extract(2, at(-1s)).samples.empty());
    EXPECT_FALSE(rec.hasSamples(2));
}

TEST(TrendRecorder, HandOversWithinOneSlotAreFoldedIntoIt) {
    // The limits are span kept, slot width and write marks per row, as the capacity check below
    // bears out. Hand-overs at 0, 10 and 49 ms share the slot starting at 0 and fold into it; the
    // one at 50 ms opens the next.
    TrendRecorder rec(TrendLimits{1min, 50ms, 8});
    rec.recordValue(3, kD100, at(0ms), 5);     // bits 0 and 2
    rec.recordValue(3, kD100, at(10ms), 2);    // bit 1
    rec.recordValue(3, kD100, at(49ms), 4);    // bit 2
    rec.recordValue(3, kD100, at(50ms), 4);    // the next slot
    const TrendExtract t = rec.extract(3, at(-1s));
    ASSERT_EQ(t.samples.size(), 2u);
    const TrendSample& folded = t.samples[0];
    EXPECT_EQ(folded.timeMs, ms(0ms));
    EXPECT_EQ(folded.last, 4);
    EXPECT_EQ(folded.min, 2);
    EXPECT_EQ(folded.max, 5);
    EXPECT_EQ(folded.bitsEverOn, 0b111);
    // Bit 1 and bit 0 were off at some moment, bit 2 too (in 2); bits 3..15 always.
    EXPECT_EQ(folded.bitsEverOff, 0xFFFF);
    EXPECT_EQ(t.samples[1].timeMs, ms(50ms));
}

TEST(TrendRecorder, AReadQueuedBehindALaterOneNeverGoesBackInTime) {
    TrendRecorder rec;
    // The read stamped 900 arrives after the one stamped 1000 and is folded into the slot at 1000
    // as its latest value rather than placed earlier.
    rec.recordValue(1, kD100, at(1000ms), 1);
    rec.recordValue(1, kD100, at(900ms), 2);
    const TrendExtract t = rec.extract(1, at(0ms));
    ASSERT_EQ(t.samples.size(), 1u);
    EXPECT_EQ(t.samples[0].last, 2);
    EXPECT_EQ(t.samples[0].timeMs, ms(1000ms));
}

TEST(TrendRecorder, MemoryIsFixedAndTheSpanKeptWhateverTheHandOverRate) {
    // An hour of a word changing at every read of a 1 ms cycle.
    TrendRecorder rec(TrendLimits{12min, 50ms, 16});
    const std::size_t slotCount = rec.slotsPerRow();
    for (int i = 0; i < 3'600'000; ++i) rec.recordValue(1, kD100, at(std::chrono::milliseconds(i)), i & 0xFFFF);
    const TrendExtract t = rec.extract(1, at(-1s));
    // The ring holds exactly slotsPerRow slots, and at this rate its first and last still lie at
    // least 12 minutes apart.
    EXPECT_EQ(t.samples.size(), slotCount);
    const std::int64_t kept = t.samples.back().timeMs - t.samples.front().timeMs;
    EXPECT_GE(kept, std::chrono::milliseconds(12min).count());
    EXPECT_EQ(t.samples.back().last, 3'599'999 & 0xFFFF);
    // Memory follows from the limits alone: each row reserves its full ring of slots and 16 write
    // marks.
    EXPECT_EQ(rec.capacityBytes(), RowCount * (slotCount * sizeof(TrendSample) + 16 * sizeof(TrendWrite)));
    // Slow hand-overs: every one is kept while the ring has room.
    TrendRecorder slow(TrendLimits{12min, 50ms, 16});
    // These hand-overs cover 1000 s, beyond the 12-minute span, and still all 1000 come back.
    for (int i = 0; i < 1000; ++i) slow.recordValue(2, kD100, at(std::chrono::seconds(i)), i);
    EXPECT_EQ(slow.extract(2, at(-1s)).samples.size(), 1000u);
}

TEST(TrendRecorder, ANewDeviceStartsANewTrendAndTheSameOneKeepsIt) {
    TrendRecorder rec;
    rec.recordValue(4, kD100, at(0ms), 1);
    rec.recordWrite(4, kD100, at(10ms), 1, 3);
    const std::uint64_t generation = rec.extract(4, at(-1s)).generation;
    // follow returns false for the source already in force and leaves the slot and the write mark
    // in place.
    EXPECT_FALSE(rec.follow(4, kD100, at(20ms)));
    EXPECT_EQ(rec.extract(4, at(-1s)).samples.size(), 1u);

    struct Case {
        const char* name;
        TrendSource source;
    } cases[] = {{"another device", {QStringLiteral("D200"), 1}}, {"same device on PLC2", {QStringLiteral("D100"), 2}}};
    std::uint64_t last = generation;
    // Each pass records a D100 value first, so the switch must clear it again; the second case
    // differs only in the PLC number. A switch empties slots and writes, raises generation and
    // starts the trend at the follow time.
    for (const Case& c : cases) {
        rec.recordValue(4, kD100, at(30ms), 9);
        EXPECT_TRUE(rec.follow(4, c.source, at(100ms))) << c.name;
        const TrendExtract t = rec.extract(4, at(-1s));
        EXPECT_TRUE(t.samples.empty()) << c.name;
        EXPECT_TRUE(t.writes.empty()) << c.name;
        EXPECT_GT(t.generation, last) << c.name;
        EXPECT_EQ(t.startMs, ms(100ms)) << c.name;
        EXPECT_EQ(rec.sourceOf(4), c.source) << c.name;
        last = t.generation;
    }
    // A hand-over for another device than the trend's restarts it as well.
    rec.recordValue(4, kD100, at(200ms), 8);
    const TrendExtract t = rec.extract(4, at(-1s));
    ASSERT_EQ(t.samples.size(), 1u);
    EXPECT_EQ(t.samples[0].last, 8);
    EXPECT_EQ(t.source, kD100);
}

TEST(TrendRecorder, WriteMarksAreBoundedAndTakenFromTheMomentAsked) {
    TrendRecorder rec(TrendLimits{1min, 50ms, 4});
    // Six writes into room for four: the oldest two go, leaving i = 2 to 5, so the first old value
    // is 2 and the last new value 105. From 4 s the marks at 4 s and 5 s remain, so one stamped
    // exactly at the start is kept.
    for (int i = 0; i < 6; ++i) rec.recordWrite(1, kD100, at(std::chrono::seconds(i)), i, i + 100);
    const TrendExtract all = rec.extract(1, at(-1s));
    ASSERT_EQ(all.writes.size(), 4u);
    EXPECT_EQ(all.writes.front().oldValue, 2);
    EXPECT_EQ(all.writes.back().newValue, 105);
    EXPECT_EQ(rec.extract(1, at(4s)).writes.size(), 2u);
    EXPECT_FALSE(rec.hasSamples(1));  // writes are no reads
}

TEST(TrendRecorder, RowsOutsideTheGridAreIgnored) {
    TrendRecorder rec;
    // Row 0, a negative row and one past RowCount are each ignored by every call: nothing is
    // stored and version stays 0.
    for (int row : {0, -1, RowCount + 1}) {
        rec.recordValue(row, kD100, at(0ms), 1);
        rec.recordWrite(row, kD100, at(0ms), 1, 2);
        EXPECT_FALSE(rec.follow(row, kD100, at(0ms)));
        EXPECT_TRUE(rec.extract(row, at(-1s)).samples.empty());
        EXPECT_EQ(rec.version(row), 0u);
    }
}

TEST(TrendRecorder, AFormattedRowPlotsItsNumberAndKeepsItsWordsBits) {
    TrendRecorder rec;
    const TrendSource signedRow{"D100", 1, "S16"};
    // The source's third field names a format; recordValue takes the raw word and the number to
    // plot. Both calls share one slot, so min, max and last come from the numbers while lastBits
    // keeps the later word.
    rec.recordValue(1, signedRow, at(0ms), 65531, -5.0);
    rec.recordValue(1, signedRow, at(10ms), 65530, -6.0);  // the same slot
    const TrendExtract t = rec.extract(1, at(0ms));
    ASSERT_EQ(t.samples.size(), 1u);
    EXPECT_EQ(t.samples[0].last, -6.0);
    EXPECT_EQ(t.samples[0].min, -6.0);
    EXPECT_EQ(t.samples[0].max, -5.0);
    EXPECT_EQ(t.samples[0].lastBits, 65530);
    // Another format of the same device is another quantity: its trend starts anew.
    rec.recordValue(1, TrendSource{"D100", 1, "U16"}, at(1000ms), 65530);
    EXPECT_EQ(rec.extract(1, at(0ms)).samples.size(), 1u);
    EXPECT_EQ(rec.extract(1, at(0ms)).samples[0].last, 65530.0);
}

}  // namespace
