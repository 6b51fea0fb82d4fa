#pragma once
// Turning a row's recorded trend into what the trend window draws and exports:
// step lines of the word and of its sixteen bits, thinned to about one point
// group per pixel column, the write marks, and the CSV lines. Pure functions.

#include <QList>
#include <QPointF>
#include <QStringList>
#include <array>
#include <cstdint>

#include "trend/trend_recorder.h"

namespace morvek::trend {

// The bit strip: bit b is drawn between b and b + kBitHigh.
inline constexpr double kBitHigh = 0.7;

struct TrendPlot {
    // x is wall-clock time in ms since the epoch, y the word (or the bit line).
    QList<QPointF> word;
    std::array<QList<QPointF>, 16> bits;
    QList<QPointF> writes;  // each write at its new value
    double minValue = 0;    // of the values shown (writes included)
    double maxValue = 0;
};

// The plot of [fromMs, toMs] (steady-clock ms) with at most about `columns`
// groups of points: slots that fall into one column are drawn as one, from
// its lowest to its highest value. The value in force at the end holds until toMs.
// The bit strip takes `bitColumns` (0: as many as the word).
TrendPlot buildTrendPlot(const TrendExtract& trend, std::int64_t fromMs, std::int64_t toMs, int columns,
                         std::int64_t wallOffsetMs, int bitColumns = 0);

// The CSV of [fromMs, toMs]: a header, then the slots and writes in time
// order. Times are local wall-clock times with milliseconds.
QStringList trendCsvLines(const TrendExtract& trend, std::int64_t fromMs, std::int64_t toMs,
                          std::int64_t wallOffsetMs);

}  // namespace morvek::trend
