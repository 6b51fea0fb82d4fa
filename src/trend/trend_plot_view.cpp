#include "trend/trend_plot_view.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

using morvek::trend::kBitHigh;
using morvek::trend::TrendPlot;

namespace {

const QColor kWordColour(0x1f, 0x4e, 0xb4);
const QColor kBitColour(0x20, 0x80, 0x40);
const QColor kWriteColour(Qt::red);
const QColor kGridColour(0xdc, 0xdc, 0xdc);
const QColor kMinorGridColour(0xee, 0xee, 0xee);
const QColor kFrameColour(0xa0, 0xa0, 0xa0);
const QColor kLabelColour(0x40, 0x40, 0x40);

constexpr int kRightMargin = 12;
constexpr int kTopMargin = 8;
constexpr int kWriteMark = 12;  // the write triangle's width and height
constexpr int kBitLabelPixels = 9;
// The bit strip's value range: bit 0's low level at 0, bit 15's high at 15 + kBitHigh, a little room around.
constexpr double kBitsLow = -0.3;
constexpr double kBitsHigh = 15 + kBitHigh + 0.3;

// The room left of the plot for the word axis' labels, the widest a word can have.
int leftMarginFor(const QFontMetrics& metrics) { return metrics.horizontalAdvance(QStringLiteral("-000000")) + 8; }

// Where values land on the screen: a linear map of one axis.
struct Axis {
    Axis(double from, double to, double start, double length)
        : from(from), start(start), scale(length / (to - from)) {}
    double operator()(double v) const { return start + (v - from) * scale; }
    // The pixel a value falls in, and the one nearest to it (no library call: these run for every point).
    int pixel(double v) const {
        const double p = (*this)(v);
        const int i = static_cast<int>(p);
        return i > p ? i - 1 : i;
    }
    int nearest(double v) const {
        const double p = (*this)(v) + 0.5;
        const int i = static_cast<int>(p);
        return i > p ? i - 1 : i;
    }
    double from, start, scale;
};

// A step line at the pixel columns it crosses: each column covers the rows
// from its lowest to its highest point (the line's points come in time
// order, so a column's part of it is one stroke); neighbouring columns alike
// merge into one rectangle.
std::vector<QRect> pixelRuns(const QList<QPointF>& points, const Axis& x, const Axis& y, int firstColumn,
                             int lastColumn) {
    std::vector<QRect> runs;
    auto add = [&](int x0, int x1, int top, int bottom) {
        if (x1 < x0) return;
        if (!runs.empty()) {
            QRect& last = runs.back();
            if (last.right() + 1 == x0 && last.top() == top && last.bottom() == bottom) {
                last.setRight(x1);
                return;
            }
        }
        runs.emplace_back(QPoint(x0, top), QPoint(x1, bottom));
    };
    bool started = false;
    int column = 0, top = 0, bottom = 0, level = 0;
    for (const QPointF& p : points) {
        const int px = std::clamp(x.pixel(p.x()), firstColumn, lastColumn);
        const int py = y.nearest(p.y());
        if (!started) {
            started = true;
            column = px;
            top = bottom = py;
        } else if (px != column) {
            // The level held from this column to the point's, then the step there.
            add(column, column, top, bottom);
            add(column + 1, px - 1, level, level);
            column = px;
            top = std::min(level, py);
            bottom = std::max(level, py);
        } else {
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
        level = py;
    }
    if (started) add(column, column, top, bottom);
    return runs;
}

// Tall runs side by side (a word that swings widely in every column) as the
// rows they share across all of them plus what each has above and below:
// the same pixels, filled a wide row at a time instead of a pixel a row.
std::vector<QRect> sharedRows(const std::vector<QRect>& runs) {
    constexpr int kTall = 8;
    std::vector<QRect> out;
    out.reserve(runs.size());
    std::size_t i = 0;
    while (i < runs.size()) {
        QRect shared = runs[i];
        std::size_t end = i + 1;
        while (end < runs.size() && runs[end].left() == runs[end - 1].right() + 1) {
            const int top = std::max(shared.top(), runs[end].top());
            const int bottom = std::min(shared.bottom(), runs[end].bottom());
            if (bottom - top + 1 < std::max(kTall, runs[i].height() / 2)) break;
            shared = QRect(QPoint(shared.left(), top), QPoint(runs[end].right(), bottom));
            ++end;
        }
        if (end == i + 1) {
            out.push_back(runs[i++]);
            continue;
        }
        out.push_back(shared);
        for (; i < end; ++i) {
            const QRect& r = runs[i];
            if (r.top() < shared.top()) out.emplace_back(QPoint(r.left(), r.top()), QPoint(r.right(), shared.top() - 1));
            if (r.bottom() > shared.bottom())
                out.emplace_back(QPoint(r.left(), shared.bottom() + 1), QPoint(r.right(), r.bottom()));
        }
    }
    return out;
}

// Filled in one call: the rectangles need no outline.
void fillRuns(QPainter& painter, const std::vector<QRect>& runs) {
    const std::vector<QRect> rects = sharedRows(runs);
    if (!rects.empty()) painter.drawRects(rects.data(), static_cast<int>(rects.size()));
}

// A step of 1, 2 or 5 times a power of ten that cuts [low, high] into about four parts; at least 1
// (a word has no values between its integers).
double wordStep(double low, double high) {
    const double raw = std::max(1.0, (high - low) / 4);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// The time between labels: the shortest of these that gives at most six over the span.
std::int64_t timeStep(std::int64_t spanMs) {
    for (std::int64_t s : {1'000, 2'000, 5'000, 10'000, 15'000, 30'000, 60'000, 120'000, 300'000, 600'000})
        if (spanMs / s <= 6) return s;
    return 1'800'000;
}

}  // namespace

TrendPlotView::TrendPlotView(QWidget* parent) : QWidget(parent), leftMargin_(leftMarginFor(fontMetrics())) {
    setObjectName(QStringLiteral("TrendPlot"));
    // The paint covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 240);
    // About the size the window's layout gives it, so a plot made before the
    // window is first shown is thinned to about the right columns.
    resize(880, 600);
}

int TrendPlotView::columns() const { return std::max(1, width() - leftMargin_ - kRightMargin); }

std::int64_t TrendPlotView::columnOf(std::int64_t ms) const {
    const double msPerColumn = std::max(1.0, double(toMs_ - fromMs_) / columns());
    return static_cast<std::int64_t>(std::floor(double(ms) / msPerColumn));
}

void TrendPlotView::setPlot(TrendPlot plot, std::int64_t fromMs, std::int64_t toMs) {
    plot_ = std::move(plot);
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + 1);
    const double margin = std::max(1.0, (plot_.maxValue - plot_.minValue) * 0.05);
    low_ = plot_.minValue - margin;
    high_ = plot_.maxValue + margin;
    shownColumn_ = columnOf(toMs_);
    update();
}

void TrendPlotView::slideTo(std::int64_t fromMs, std::int64_t toMs, bool holdToEnd) {
    const bool sameSpan = toMs - fromMs == toMs_ - fromMs_;
    fromMs_ = fromMs;
    toMs_ = std::max(toMs, fromMs + 1);
    if (holdToEnd) {
        const double endX = double(toMs_);
        auto holdEnd = [endX](QList<QPointF>& line) {
            if (line.size() >= 2) line.last().setX(endX);
        };
        holdEnd(plot_.word);
        for (QList<QPointF>& line : plot_.bits) holdEnd(line);
    }
    const std::int64_t column = columnOf(toMs_);
    if (sameSpan && column == shownColumn_) return;
    shownColumn_ = column;
    update();
}

// Labels laid out once: most stay the same from one repaint to the next.
const QStaticText& TrendPlotView::label(const QString& text, const QFont& font) {
    QHash<QString, QStaticText>& cache = font == this->font() ? labels_ : smallLabels_;
    auto it = cache.constFind(text);
    if (it == cache.constEnd()) {
        if (cache.size() > 256) cache.clear();
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), font);
        it = cache.insert(text, laidOut);
    }
    return *it;
}

void TrendPlotView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        leftMargin_ = leftMarginFor(fontMetrics());
        labels_.clear();
        smallLabels_.clear();
    }
    QWidget::changeEvent(event);
}

void TrendPlotView::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int left = leftMargin_;
    const int columnCount = columns();
    const int labelHeight = metrics.height();
    // Two panes of equal height, each with its time labels below it.
    const int paneHeight = std::max(20, (height() - 2 * (kTopMargin + labelHeight + 4)) / 2);
    const QRect wordPane(left, kTopMargin, columnCount, paneHeight);
    const QRect bitPane(left, wordPane.bottom() + 1 + labelHeight + 4 + kTopMargin, columnCount, paneHeight);
    // The background around the panes, then the panes.
    const QBrush background = palette().window();
    painter.fillRect(QRect(0, 0, left, height()), background);
    painter.fillRect(QRect(wordPane.right() + 1, 0, width() - wordPane.right() - 1, height()), background);
    painter.fillRect(QRect(left, 0, columnCount, kTopMargin), background);
    painter.fillRect(QRect(left, wordPane.bottom() + 1, columnCount, bitPane.top() - wordPane.bottom() - 1),
                     background);
    painter.fillRect(QRect(left, bitPane.bottom() + 1, columnCount, height() - bitPane.bottom() - 1), background);
    painter.fillRect(wordPane, Qt::white);
    painter.fillRect(bitPane, Qt::white);

    const Axis x{double(fromMs_), double(toMs_), double(left), double(columnCount)};
    const Axis wordY{low_, high_, double(wordPane.bottom()), -double(paneHeight - 1)};
    const Axis bitY{kBitsLow, kBitsHigh, double(bitPane.bottom()), -double(paneHeight - 1)};

    // The time labels (HH:mm:ss), at whole multiples of their step so they move with the lines.
    painter.setPen(kLabelColour);
    const std::int64_t step = timeStep(toMs_ - fromMs_);
    for (std::int64_t t = (fromMs_ + step - 1) / step * step; t <= toMs_; t += step) {
        const int px = x.nearest(double(t));
        const QStaticText& text =
            label(QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss")), font());
        const int w = static_cast<int>(text.size().width());
        const int labelX = std::clamp(px - w / 2, 0, std::max(0, width() - w));
        for (const QRect& pane : {wordPane, bitPane}) {
            painter.fillRect(QRect(px, pane.top(), 1, pane.height()), kGridColour);
            painter.drawStaticText(labelX, pane.bottom() + 3, text);
        }
    }

    // The word axis: a grid line and a decimal label at each step.
    const double valueStep = wordStep(low_, high_);
    for (double v = std::ceil(low_ / valueStep) * valueStep; v <= high_; v += valueStep) {
        const int py = wordY.nearest(v);
        painter.fillRect(QRect(left, py, columnCount, 1), kGridColour);
        const QStaticText& text = label(QString::number(static_cast<long long>(std::llround(v))), font());
        painter.drawStaticText(left - 6 - static_cast<int>(text.size().width()), py - labelHeight / 2, text);
    }
    // The bit strip: a grid line and a label at every second bit's low level (sixteen labels do not
    // fit the strip's height), a fainter line at the others.
    QFont small = font();
    small.setPixelSize(kBitLabelPixels);
    painter.setFont(small);
    for (int b = 0; b < 16; ++b) {
        const int py = bitY.nearest(b);
        painter.fillRect(QRect(left, py, columnCount, 1), b % 2 == 0 ? kGridColour : kMinorGridColour);
        if (b % 2 != 0) continue;
        const QStaticText& text = label(QString::number(b), small);
        const QSizeF size = text.size();
        painter.drawStaticText(left - 6 - static_cast<int>(size.width()), py - static_cast<int>(size.height()) / 2,
                               text);
    }
    painter.setFont(font());

    // The lines (inside their panes by the axes' ranges), and a red triangle at each write.
    const int lastColumn = left + columnCount - 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWordColour);
    fillRuns(painter, pixelRuns(plot_.word, x, wordY, left, lastColumn));
    painter.setBrush(kBitColour);
    for (const QList<QPointF>& line : plot_.bits) fillRuns(painter, pixelRuns(line, x, bitY, left, lastColumn));
    painter.setClipRect(wordPane.adjusted(-kWriteMark, -kWriteMark, kWriteMark, kWriteMark));
    painter.setBrush(kWriteColour);
    const int half = kWriteMark / 2;
    for (const QPointF& w : plot_.writes) {
        const int px = x.nearest(w.x());
        const int py = wordY.nearest(w.y());
        painter.drawPolygon(
            QPolygon({QPoint(px, py - half), QPoint(px - half, py + half), QPoint(px + half, py + half)}));
    }
    painter.setClipping(false);
    painter.setPen(kFrameColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(wordPane.adjusted(-1, -1, 0, 0));
    painter.drawRect(bitPane.adjusted(-1, -1, 0, 0));
}
