// What the trend window draws and exports from a recording: step lines, the
// strokes of folded slots, thinning to the window's width, the bit strip, the
// write marks and the CSV.

#include <gtest/gtest.h>

#include <QDateTime>

#include "support/qt_printers.h"
#include "trend/trend_plot.h"

// Points print as (x, y) in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QPointF& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
QT_END_NAMESPACE

namespace {

using namespace morvek::trend;

// Builds a slot in which one value held throughout: min, max and last all equal v, the low 16 bits
// of v count as ever on and as the last bits, and their complement as ever off; for v = 5 that is
// 0b101 on and 0xFFFA off.
TrendSample sample(std::int64_t t, int v) {
    const auto bits = static_cast<std::uint16_t>(v);
    return {t, double(v), double(v), double(v), bits, static_cast<std::uint16_t>(~bits), bits};
}

// Wraps the slots and write marks as the extract of D100 on PLC 1, the device the CSV test expects
// in its device column.
TrendExtract trendOf(std::vector<TrendSample> samples, std::vector<TrendWrite> writes = {}) {
    TrendExtract t;
    t.source = {QStringLiteral("D100"), 1};
    t.samples = std::move(samples);
    t.writes = std::move(writes);
    return t;
}

TEST(TrendPlot, TheWordIsAStepLineHeldToTheEnd) {
    struct Case {
        const char* name;
        std::vector<TrendSample> samples;
        std::int64_t from, to;
        QList<QPointF> expected;
    } cases[] = {
        {"two values", {sample(1000, 5), sample(2000, 7)}, 0, 3000,
         {{1000, 5}, {2000, 5}, {2000, 7}, {3000, 7}}},
        {"the value in force before the start begins at the start", {sample(500, 3), sample(2000, 4)}, 1000, 2500,
         {{1000, 3}, {2000, 3}, {2000, 4}, {2500, 4}}},
        {"a later slot than the end is left out", {sample(1000, 1), sample(5000, 2)}, 0, 3000,
         {{1000, 1}, {3000, 1}}},
        {"a slot that changes nothing adds no point", {sample(1000, 5), sample(2000, 5)}, 0, 3000,
         {{1000, 5}, {3000, 5}}},
        {"nothing recorded", {}, 0, 3000, {}},
    };
    // The 1000 columns exceed every case's slots and the wall-clock offset is 0, so points keep
    // the recording's ms. In the first case, 5 holds from 1000 to 2000, a vertical step at 2000
    // goes to 7, and 7 is held to the end at 3000.
    for (const Case& c : cases) {
        const TrendPlot plot = buildTrendPlot(trendOf(c.samples), c.from, c.to, 1000, 0);
        EXPECT_EQ(plot.word, c.expected) << c.name;
    }
}

TEST(TrendPlot, AFoldedSlotIsAStrokeFromItsLowestToItsHighest) {
    TrendSample folded = sample(1000, 5);
    folded.min = 2;
    folded.max = 9;
    folded.last = 4;
    // The line runs flat at 6 to 1000, strokes down to the folded slot's min 2, up to its max 9
    // and back to its last 4, then holds 4 to 2000; minValue and maxValue come from min and max,
    // not from last.
    const TrendPlot plot = buildTrendPlot(trendOf({sample(0, 6), folded}), 0, 2000, 1000, 0);
    EXPECT_EQ(plot.word, (QList<QPointF>{{0, 6}, {1000, 6}, {1000, 2}, {1000, 9}, {1000, 4}, {2000, 4}}));
    EXPECT_EQ(plot.minValue, 2);
    EXPECT_EQ(plot.maxValue, 9);
}

TEST(TrendPlot, ManySlotsAreThinnedToTheColumnsKeepingEveryExtreme) {
    std::vector<TrendSample> samples;
    // Twenty thousand slots 50 ms apart fill 1,000,000 ms; (i * 37) % 1000 ranges over 0 to 999,
    // with 0 at i = 0, so minValue must stay 0.
    for (int i = 0; i < 20'000; ++i) samples.push_back(sample(i * 50, (i * 37) % 1000));
    samples[12'345] = sample(12'345 * 50, 60'000);  // one spike
    const int columns = 200;
    const TrendPlot plot = buildTrendPlot(trendOf(samples), 0, 20'000 * 50, columns, 0);
    // The bound is four points for each of columns + 1 columns plus the end point, 805 here, and
    // the lone spike of 60,000 must still show as maxValue.
    EXPECT_LE(plot.word.size(), (columns + 1) * 4 + 1);
    EXPECT_EQ(plot.maxValue, 60'000);
    EXPECT_EQ(plot.minValue, 0);
    EXPECT_EQ(plot.word.last(), QPointF(20'000 * 50, samples.back().last));
    for (const auto& bit : plot.bits) EXPECT_LE(bit.size(), (columns + 1) * 4 + 1);
}

TEST(TrendPlot, TheBitStripShowsEachBitAtItsOwnLevel) {
    TrendSample toggled = sample(1000, 0b101);
    toggled.bitsEverOff |= 0b100;  // bit 2 was off too within the slot
    // Bit b's line lies at b when off and at b + kBitHigh when on; bit 0 was only on, bit 1 only
    // off and bit 2 both, so only bit 2 gets a vertical stroke at 1000.
    const TrendPlot plot = buildTrendPlot(trendOf({toggled}), 0, 2000, 1000, 0);
    EXPECT_EQ(plot.bits[0], (QList<QPointF>{{1000, kBitHigh}, {2000, kBitHigh}}));
    EXPECT_EQ(plot.bits[1], (QList<QPointF>{{1000, 1}, {2000, 1}}));
    EXPECT_EQ(plot.bits[2], (QList<QPointF>{{1000, 2}, {1000, 2 + kBitHigh}, {2000, 2 + kBitHigh}}));
    EXPECT_EQ(plot.bits[15], (QList<QPointF>{{1000, 15}, {2000, 15}}));
}

TEST(TrendPlot, WritesAreMarkedAtTheirTimeAndNewValueOnWallClockTime) {
    const std::int64_t wall = 1'700'000'000'000;
    // Marks are {time, old value, new value}; the one at 5000 lies past the end and is dropped,
    // and every x is shifted by the wall-clock offset.
    const TrendExtract t = trendOf({sample(0, 1)}, {{500, 1, 32769}, {5000, 1, 2}});
    const TrendPlot plot = buildTrendPlot(t, 0, 1000, 1000, wall);
    EXPECT_EQ(plot.writes, (QList<QPointF>{{double(wall + 500), 32769}}));
    EXPECT_EQ(plot.word.first(), QPointF(double(wall), 1));
    EXPECT_EQ(plot.maxValue, 32769);  // the axis shows the write
}

TEST(TrendCsv, SlotsAndWritesInTimeOrderWithinTheRange) {
    const std::int64_t wall = QDateTime(QDate(2026, 12, 13), QTime(7, 30, 0)).toMSecsSinceEpoch();
    TrendSample folded = sample(2000, 9);
    folded.min = 3;
    const TrendExtract t = trendOf({sample(0, 1), sample(1500, 5), folded, sample(9000, 6)},
                                   {{500, 0, 1}, {1800, 5, 32768}, {9500, 6, 7}});
    // Only 1000 to 3000 is exported, yet the slot at 0 leads as the value in force at its own
    // time; the write at 500 and all after 3000 are left out. A write line gives its new value,
    // empty min and max, the new value's bits most significant first, and its old value last.
    const QStringList lines = trendCsvLines(t, 1000, 3000, wall);
    EXPECT_EQ(lines, (QStringList{
                         "time,device,kind,value,min,max,bits,old",
                         "2026-12-13 07:30:00.000,D100,read,1,1,1,0000000000000001,",
                         "2026-12-13 07:30:01.500,D100,read,5,5,5,0000000000000101,",
                         "2026-12-13 07:30:01.800,D100,write,32768,,,1000000000000000,5",
                         "2026-12-13 07:30:02.000,D100,read,9,3,9,0000000000001001,",
                     }));
    EXPECT_EQ(trendCsvLines(trendOf({}), 0, 1000, wall), QStringList{"time,device,kind,value,min,max,bits,old"});
}

}  // namespace
