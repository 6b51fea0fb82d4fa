#pragma once
// The trend window's plot, painted directly: the word as a step line over a
// decimal axis (upper half), its sixteen bits as a strip of lines (lower
// half), each write a red mark at its new value, both halves over the same
// time axis (HH:mm:ss). Lines are drawn at the pixel columns the plot has: a
// column that held several levels is one stroke from the lowest to the
// highest, and neighbouring columns alike are one rectangle, so a repaint
// costs what the plot's width holds, not what the recording holds.
//
// Threads: window thread only.

#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <cstdint>

#include "trend/trend_plot.h"

class TrendPlotView : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlotView(QWidget* parent = nullptr);

    // A new plot of [fromMs, toMs] (wall-clock ms since the epoch), thinned
    // to columns(): repainted.
    void setPlot(morvek::trend::TrendPlot plot, std::int64_t fromMs, std::int64_t toMs);
    // Time moves on with nothing new recorded: the axis follows and, with
    // `holdToEnd`, the lines' last levels hold until toMs. Repainted only once
    // the picture has moved by a pixel column.
    void slideTo(std::int64_t fromMs, std::int64_t toMs, bool holdToEnd);

    const morvek::trend::TrendPlot& plot() const { return plot_; }
    // The plot area's width in pixels: the columns a plot for it is thinned to.
    int columns() const;
    // Paint events served since the view was made.
    int paintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::int64_t columnOf(std::int64_t ms) const;
    const QStaticText& label(const QString& text, const QFont& font);

    morvek::trend::TrendPlot plot_;
    std::int64_t fromMs_ = 0;
    std::int64_t toMs_ = 1;
    std::int64_t shownColumn_ = 0;  // the present's column in the picture last asked for
    double low_ = 0;                // the word axis
    double high_ = 1;
    int paints_ = 0;
    int leftMargin_;  // room for the word axis' labels
    QHash<QString, QStaticText> labels_;       // in the view's font
    QHash<QString, QStaticText> smallLabels_;  // in the bit strip's
};
