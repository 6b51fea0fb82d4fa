#pragma once
// One row's trend window, "トレンド " + the row's device: the word over the
// last minutes as a step line (decimal axis), its sixteen bits as a strip of
// lines below, and each write the panel made marked at its time. It follows
// the recording at most ten times a second, zooms to the last 1, 5 or 10
// minutes, and exports what it shows as CSV and PNG into the data folder.
//
// Threads: window thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>

class TForm2;
class QKeyEvent;
class QLabel;
class QPushButton;
class TrendPlotView;
namespace morvek::trend {
struct TrendPlot;
}

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{100};
    static constexpr int kSpans[] = {1, 5, 10};  // minutes

    TrendWindow(TForm2& form, int row, QWidget* parent);

    int row() const { return row_; }
    int spanMinutes() const { return spanMinutes_; }
    // Follows the recording: a full redraw when it changed (or the plot's
    // width did), else only the time axis and the lines' ends move on, and
    // the plot is repainted only when that moves it by a pixel.
    void refresh();
    // The timer's step: a refresh, unless the last one was so costly (a long
    // span of a word that changes at every read) that this one must wait, so
    // the trend never takes more than about a fifth of the window thread.
    void tick();
    // Write what is shown into the data folder; the path written, or empty
    // when the write failed (the reason is shown to the operator).
    QString exportCsv();
    QString exportPng();

    // What the plot shows: the word's and the bits' lines and the writes.
    const morvek::trend::TrendPlot& plot() const;
    TrendPlotView* plotView() const { return plotView_; }
    QString statusText() const;
    // The line that tells where the last export went (empty after a failed one).
    QString savedText() const;
    // Full redraws since the window opened.
    int redrawCount() const { return redraws_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setSpan(int minutes);
    QString exportPath(const QString& extension) const;
    void showSaved(const QString& path);

    TForm2& form_;
    int row_;
    int spanMinutes_ = kSpans[0];
    QTimer timer_;
    std::uint64_t drawnVersion_ = 0;
    int drawnSpan_ = 0;
    int drawnColumns_ = 0;
    bool drawn_ = false;
    int redraws_ = 0;
    std::chrono::steady_clock::time_point nextTick_{};
    std::int64_t lastLiveMs_ = -1;  // the last refresh at which the row was being polled

    TrendPlotView* plotView_ = nullptr;
    std::array<QPushButton*, 3> spanButtons_{};
    QLabel* status_ = nullptr;
    QLabel* saved_ = nullptr;
};
