// The trend plot as painted: the word's line rises with its value, each bit's
// line sits at its low or high level, a slot in which a bit toggled is a
// stroke across its strip, a write is a red mark at its time; and time moving
// on with nothing new repaints only once the picture has moved a pixel.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <vector>

#include "support/qt_wait.h"
#include "trend/trend_plot.h"
#include "trend/trend_plot_view.h"

namespace {

using namespace morvek::trend;

const QRgb kWord = qRgb(0x1f, 0x4e, 0xb4);
const QRgb kBit = qRgb(0x20, 0x80, 0x40);
const QRgb kWrite = qRgb(0xff, 0x00, 0x00);
constexpr std::int64_t kWall = 1'700'000'000'000;  // steady ms 0 as wall-clock time

TrendSample sample(std::int64_t t, int v) {
    const auto bits = static_cast<std::uint16_t>(v);
    return {t, double(v), double(v), double(v), bits, static_cast<std::uint16_t>(~bits), bits};
}

// The rows of one column painted in a colour, top to bottom.
std::vector<int> rowsIn(const QImage& image, int x, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour) rows.push_back(y);
    return rows;
}

bool anyIn(const QImage& image, int x0, int x1, QRgb colour) {
    for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x)
        if (!rowsIn(image, x, colour).empty()) return true;
    return false;
}

TEST(TrendPlotView, PaintsTheWordTheBitsAStrokeWhereABitToggledAndTheWriteMark) {
    // A minute: 0 until 30 s, then 5 (bits 0 and 2); bit 0 toggled within the
    // slot at 50 s; the panel wrote 7 at 45 s.
    TrendExtract trend;
    TrendSample toggled = sample(50'000, 5);
    toggled.min = 4;
    toggled.bitsEverOff |= 1;
    trend.samples = {sample(0, 0), sample(30'000, 5), toggled};
    trend.writes = {{45'000, 5, 7}};
    TrendPlotView view;
    view.resize(640, 400);
    view.setPlot(buildTrendPlot(trend, 0, 60'000, view.columns(), kWall), kWall, kWall + 60'000);
    const QImage image = view.grab().toImage();

    // The word's line spans the plot from its first column to its last.
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (!rowsIn(image, x, kWord).empty()) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GE(left, 0) << "no word line painted";
    EXPECT_EQ(right - left + 1, view.columns());
    auto columnAt = [&](std::int64_t ms) { return left + static_cast<int>(ms * (right - left + 1) / 60'000); };

    // 5 is drawn above 0: the value axis grows upwards.
    const std::vector<int> before = rowsIn(image, columnAt(15'000), kWord);
    const std::vector<int> after = rowsIn(image, columnAt(40'000), kWord);
    ASSERT_EQ(before.size(), 1U);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_LT(after[0], before[0]);

    // The bit strip: one row per bit; at 40 s bits 0 and 2 stand higher than at 15 s, bit 1 does not move.
    std::vector<int> bitsBefore = rowsIn(image, columnAt(15'000), kBit);
    std::vector<int> bitsAfter = rowsIn(image, columnAt(40'000), kBit);
    ASSERT_EQ(bitsBefore.size(), 16U);
    ASSERT_EQ(bitsAfter.size(), 16U);
    std::reverse(bitsBefore.begin(), bitsBefore.end());  // bit 0 first
    std::reverse(bitsAfter.begin(), bitsAfter.end());
    EXPECT_LT(bitsAfter[0], bitsBefore[0]);
    EXPECT_EQ(bitsAfter[1], bitsBefore[1]);
    EXPECT_LT(bitsAfter[2], bitsBefore[2]);
    for (int b = 3; b < 16; ++b) EXPECT_EQ(bitsAfter[b], bitsBefore[b]) << "bit " << b;
    // Bit 0's line rose by less than the gap to bit 1: it is still bit 0's strip.
    EXPECT_GT(bitsAfter[0], bitsBefore[1]);

    // Where bit 0 toggled within one column, the column is a stroke from its low level to its high.
    const std::vector<int> stroke = rowsIn(image, columnAt(50'000), kBit);
    const int lowRow = bitsBefore[0], highRow = bitsAfter[0];
    for (int y = highRow; y <= lowRow; ++y)
        EXPECT_NE(std::find(stroke.begin(), stroke.end(), y), stroke.end()) << "row " << y;

    // The write: a red mark at 45 s, none elsewhere.
    EXPECT_TRUE(anyIn(image, columnAt(45'000) - 1, columnAt(45'000) + 1, kWrite));
    EXPECT_FALSE(anyIn(image, left, columnAt(40'000), kWrite));
}

TEST(TrendPlotView, TimeMovingOnRepaintsOnlyWhenThePictureMovesAPixelAndHoldsTheLinesToTheEnd) {
    TrendPlotView view;
    view.resize(640, 400);
    view.show();
    const std::int64_t span = 100LL * view.columns();  // 100 ms a column
    const std::int64_t to = 1000 * span;               // at the start of a column
    TrendExtract trend;
    trend.samples = {sample(to - span, 3), sample(to - span / 2, 4)};
    view.setPlot(buildTrendPlot(trend, to - span, to, view.columns(), 0), to - span, to);
    ASSERT_WAIT_TRUE(view.paintCount() > 0, 2000);
    QTest::qWait(20);
    const int painted = view.paintCount();

    // 60 ms on, nothing new: the picture has not moved a column; the lines still end at the present.
    view.slideTo(to - span + 60, to + 60, true);
    QTest::qWait(50);
    EXPECT_EQ(view.paintCount(), painted);
    EXPECT_EQ(view.plot().word.last().x(), double(to + 60));

    // 120 ms on: it has.
    view.slideTo(to - span + 120, to + 120, true);
    WAIT_TRUE(view.paintCount() > painted, 2000);

    // The row no longer polled: the lines keep their end, only the axis moves.
    const double end = view.plot().word.last().x();
    view.slideTo(to - span + 400, to + 400, false);
    EXPECT_EQ(view.plot().word.last().x(), end);
}

}  // namespace
