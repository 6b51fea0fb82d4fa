/*
 * Turns a row's recorded trend (samples carrying last, min, max and bit masks, plus writes) into
 * the trend window's plot data and its CSV export. buildTrendPlot first thins the samples to about
 * one group per pixel column. It then makes step lines of the word and of each of the 16 bits by
 * handing the groups to stepLine with a different projection. It also widens the value range over
 * the word points and the writes inside the span. trendCsvLines merges the samples and writes by
 * time. Times stay steady-clock ms until wallOffsetMs shifts them to wall time for x values and
 * CSV text.
 */
#include "trend/trend_plot.h"

#include <cmath>

#include <QDateTime>
#include <algorithm>
#include <optional>

namespace morvek::trend {

namespace {

// One group's levels as a line sees them: the level it ends on, and the lowest and highest it
// reached.
struct Level {
    double last, min, max;
};

// Consecutive groups that fall into one pixel column, merged.
std::vector<TrendSample> thin(const std::vector<TrendSample>& samples, std::int64_t fromMs, std::int64_t toMs,
                              int columns) {
    // No thinning is needed when there is no column count or the samples already fit one per
    // column.
    if (columns <= 0 || samples.size() <= static_cast<std::size_t>(columns)) return samples;
    // Each column spans at least 1 ms. For example, fromMs 0, toMs 1000 and 4 columns give 250 ms
    // per column, so a sample at 600 falls in column 2.
    const double width = std::max(1.0, static_cast<double>(toMs - fromMs) / columns);
    // A sample before fromMs counts as column 0.
    auto columnOf = [&](std::int64_t t) { return static_cast<std::int64_t>((std::max(t, fromMs) - fromMs) / width); };
    std::vector<TrendSample> out;
    out.reserve(static_cast<std::size_t>(columns) + 2);
    std::int64_t column = -1;
    for (const TrendSample& s : samples) {
        const std::int64_t c = columnOf(s.timeMs);
        if (out.empty() || c != column) {
            out.push_back(s);
            column = c;
            continue;
        }
        // The merged group keeps its first sample's time, ends on the latest values, widens min
        // and max, and ORs the ever-on and ever-off masks.
        TrendSample& m = out.back();
        m.last = s.last;
        m.lastBits = s.lastBits;
        m.min = std::min(m.min, s.min);
        m.max = std::max(m.max, s.max);
        m.bitsEverOn |= s.bitsEverOn;
        m.bitsEverOff |= s.bitsEverOff;
    }
    return out;
}

// A step line: each level holds until the next slot; a slot that held several
// values is a vertical stroke from its lowest to its highest. A slot that
// changes nothing adds no point: a steady line costs no redraw.
template <class Project>
QList<QPointF> stepLine(const std::vector<TrendSample>& groups, std::int64_t fromMs, std::int64_t toMs,
                        std::int64_t wallOffsetMs, Project project) {
    QList<QPointF> points;
    // Each group adds at most four points, plus one for the hold to toMs.
    points.reserve(static_cast<qsizetype>(groups.size() * 4 + 1));
    auto add = [&](double x, double y) {
        // Exact comparison: QPointF's own is fuzzy, and costly for every point of a long span.
        if (points.isEmpty() || points.last().x() != x || points.last().y() != y) points.append({x, y});
    };
    std::optional<double> previous;
    for (const TrendSample& s : groups) {
        if (s.timeMs > toMs) break;
        const Level level = project(s);
        // A single-valued group equal to the level already drawn adds nothing.
        if (previous && level.min == level.max && level.last == *previous) continue;
        // A group starting before the span is drawn at its left edge.
        const double x = static_cast<double>(std::max(s.timeMs, fromMs) + wallOffsetMs);
        // Holds the old level up to this time, so the change shows as a vertical step.
        if (previous) add(x, *previous);
        if (level.min != level.max) {
            add(x, level.min);
            add(x, level.max);
        }
        add(x, level.last);
        previous = level.last;
    }
    // The last level holds to the end of the span.
    if (previous) add(static_cast<double>(toMs + wallOffsetMs), *previous);
    return points;
}

}  // namespace

TrendPlot buildTrendPlot(const TrendExtract& trend, std::int64_t fromMs, std::int64_t toMs, int columns,
                         std::int64_t wallOffsetMs, int bitColumns) {
    TrendPlot plot;
    const std::vector<TrendSample> groups = thin(trend.samples, fromMs, toMs, columns);
    // The bit strip is thinned separately only when it asks for a different column count;
    // otherwise it reuses the word's groups.
    const std::vector<TrendSample> bitGroups =
        bitColumns > 0 && bitColumns != columns ? thin(trend.samples, fromMs, toMs, bitColumns) : groups;
    plot.word = stepLine(groups, fromMs, toMs, wallOffsetMs, [](const TrendSample& s) {
        return Level{double(s.last), double(s.min), double(s.max)};
    });
    for (int b = 0; b < 16; ++b) {
        const std::uint16_t mask = static_cast<std::uint16_t>(1U << b);
        plot.bits[static_cast<std::size_t>(b)] = stepLine(bitGroups, fromMs, toMs, wallOffsetMs, [&](const TrendSample& s) {
            const double low = b;
            const double high = b + kBitHigh;
            // A bit that was both on and off in a group gives a stroke from b to b + kBitHigh; one
            // that was only on stays at the high level.
            return Level{(s.lastBits & mask) ? high : low, (s.bitsEverOff & mask) ? low : high,
                         (s.bitsEverOn & mask) ? high : low};
        });
    }
    // The first value sets both bounds; with no points and no writes, both bounds stay 0.
    bool any = false;
    auto widen = [&](double v) {
        plot.minValue = any ? std::min(plot.minValue, v) : v;
        plot.maxValue = any ? std::max(plot.maxValue, v) : v;
        any = true;
    };
    for (const QPointF& p : plot.word) widen(p.y());
    // Writes inside the span also widen the range, so their marks land within the word pane.
    for (const TrendWrite& w : trend.writes) {
        if (w.timeMs < fromMs || w.timeMs > toMs) continue;
        plot.writes.append({static_cast<double>(w.timeMs + wallOffsetMs), double(w.newValue)});
        widen(w.newValue);
    }
    return plot;
}

QStringList trendCsvLines(const TrendExtract& trend, std::int64_t fromMs, std::int64_t toMs,
                          std::int64_t wallOffsetMs) {
    auto timeText = [&](std::int64_t steadyMs) {
        return QDateTime::fromMSecsSinceEpoch(steadyMs + wallOffsetMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    // A write's value as its word's bits: the low sixteen bits of the integer it is.
    auto wordOf = [](double value) {
        // Non-finite or huge values give 0. For example, 70000 gives 4464 and -1 gives 65535.
        return std::isfinite(value) && std::fabs(value) < 9.0e18 ? int(static_cast<long long>(value) & 0xFFFF) : 0;
    };
    auto bitsText = [](int value) {
        return QStringLiteral("%1").arg(static_cast<uint>(value & 0xFFFF), 16, 2, QLatin1Char('0'));
    };
    const QString device = trend.source.device;
    QStringList lines{QStringLiteral("time,device,kind,value,min,max,bits,old")};
    // Slots from the one in force at fromMs, writes from fromMs, merged by time.
    std::size_t si = 0, wi = 0;
    const auto& samples = trend.samples;
    std::vector<TrendWrite> writes;
    for (const TrendWrite& w : trend.writes)
        if (w.timeMs >= fromMs && w.timeMs <= toMs) writes.push_back(w);
    while (si + 1 < samples.size() && samples[si + 1].timeMs <= fromMs) ++si;
    while (true) {
        const bool sampleLeft = si < samples.size() && samples[si].timeMs <= toMs;
        const bool writeLeft = wi < writes.size();
        if (!sampleLeft && !writeLeft) break;
        // On equal times the sample comes before the write; samples after toMs end the merge.
        if (sampleLeft && (!writeLeft || samples[si].timeMs <= writes[wi].timeMs)) {
            const TrendSample& s = samples[si++];
            // A read line leaves the old column empty; a write line leaves min and max empty.
            lines << QStringLiteral("%1,%2,read,%3,%4,%5,%6,")
                         .arg(timeText(s.timeMs), device)
                         .arg(s.last)
                         .arg(s.min)
                         .arg(s.max)
                         .arg(bitsText(s.lastBits));
        } else {
            const TrendWrite& w = writes[wi++];
            lines << QStringLiteral("%1,%2,write,%3,,,%4,%5")
                         .arg(timeText(w.timeMs), device)
                         .arg(w.newValue)
                         .arg(bitsText(wordOf(w.newValue)))
                         .arg(w.oldValue);
        }
    }
    return lines;
}

}  // namespace morvek::trend
