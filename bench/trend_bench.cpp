// The row trends' costs: recording one hand-over (the recorder alone, and the
// window's whole step with the row's device looked up), the poll thread's
// share (taking the time of the read), a trend window's repaint over a full
// ten minutes, and the memory of an hour of recording at SCANTIME 0.
//
// Run: build/bin/trend_bench (sets the offscreen platform when none is set).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "trend/trend_plot.h"
#include "trend/trend_plot_view.h"
#include "trend/trend_recorder.h"
#include "trend/trend_window.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::trend;
using namespace std::chrono_literals;

const TrendSource kD0{QStringLiteral("D0"), 1};

// Hand-overs `step` apart: 60 ms gives each its own slot, 1 ms folds them.
void BM_RecordHandOver(benchmark::State& st) {
    TrendRecorder rec;
    const auto step = std::chrono::milliseconds(st.range(0));
    TimePoint t = Clock::now();
    int value = 0;
    for (auto _ : st) {
        rec.recordValue(1, kD0, t, value);
        t += step;
        value = (value + 1) & 0xFFFF;
    }
    benchmark::DoNotOptimize(rec.version(1));
}
BENCHMARK(BM_RecordHandOver)->Arg(60)->Arg(1)->ArgName("step_ms");

// What the poll thread adds to a hand-over: the time of the read.
void BM_PollSideTimeOfRead(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(Clock::now());
}
BENCHMARK(BM_PollSideTimeOfRead);

struct Panel {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    NullSpeech speech;
    std::unique_ptr<TForm2> form;
    Panel() {
        FormOptions options;
        options.dataDir = dir.path();
        options.dialogs = &dialogs;
        options.speech = &speech;
        form = std::make_unique<TForm2>(options);
        form->TDB[1]->setText(QStringLiteral("D0"));
    }
    ~Panel() {
        form->close();
        form.reset();
    }
};

// The window thread's step for one hand-over: the row's device and PLC looked
// up under the record's lock, then recorded.
void BM_WindowRecordsHandOver(benchmark::State& st) {
    Panel panel;
    TimePoint t = Clock::now();
    int value = 0;
    for (auto _ : st) {
        panel.form->recordTrendValue(1, value, t);
        t += 1ms;
        value = (value + 1) & 0xFFFF;
    }
}
BENCHMARK(BM_WindowRecordsHandOver);

// One repaint of a trend window showing ten full minutes of a word that
// changed every `change_ms`: 1 is a noisy word read at SCANTIME 0 (every bit
// toggles in every pixel column, the worst case), 500 the demo counter; over a
// span of `span_min` minutes. The redraw from the recording ("refresh_ms"),
// then the painting ("paint_ms"): with `whole` 0 the plot alone, as at each
// of the window's repaints (nothing else in it changes), with 1 the whole
// window, buttons and all.
void BM_TrendWindowRepaint(benchmark::State& st) {
    Panel panel;
    TForm2& f = *panel.form;
    f.show();
    const TimePoint now = Clock::now();
    const int change = static_cast<int>(st.range(0));
    for (int i = 0; i < 12 * 60'000; i += change)
        f.recordTrendValue(1, (i / change * 37) & 0xFFFF, now - 12min + std::chrono::milliseconds(i));
    f.OpenTrendWindow(1);
    TrendWindow* w = f.trendWindowOf(1);
    w->findChild<QPushButton*>(QStringLiteral("TrendSpan%1").arg(st.range(1)))->click();
    QApplication::processEvents();
    int value = 0;
    double refreshSeconds = 0;
    double paintSeconds = 0;
    const int redrawsBefore = w->redrawCount();
    const int paintsBefore = w->plotView()->paintCount();
    const bool whole = st.range(2) == 1;
    for (auto _ : st) {
        // A new hand-over, so the refresh redraws in full.
        f.recordTrendValue(1, value++ & 0xFFFF, Clock::now());
        const auto t0 = Clock::now();
        w->refresh();
        refreshSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        const auto t1 = Clock::now();
        if (whole) w->repaint();
        else w->plotView()->repaint();
        QApplication::processEvents();
        paintSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
    }
    // Each step must have redrawn in full: a refresh that found nothing new is not what is timed.
    if (w->redrawCount() - redrawsBefore != st.iterations() ||
        w->plotView()->paintCount() - paintsBefore < st.iterations()) {
        st.SkipWithError("a step did not redraw and repaint the plot: no repaint figure");
        return;
    }
    st.counters["refresh_ms"] = 1000.0 * refreshSeconds / double(st.iterations());
    st.counters["paint_ms"] = 1000.0 * paintSeconds / double(st.iterations());
    st.counters["word_points"] = double(w->plot().word.size());
}
BENCHMARK(BM_TrendWindowRepaint)
    ->Args({1, 10, 0})
    ->Args({500, 10, 0})
    ->Args({500, 1, 0})
    ->Args({1, 10, 1})
    ->Args({500, 10, 1})
    ->Args({500, 1, 1})
    ->ArgNames({"change_ms", "span_min", "whole"})
    ->Unit(benchmark::kMillisecond);

long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : -1;
}

// An hour of all sixteen rows at SCANTIME 0, each changing at every read
// (one read every 0.25 ms per row, as a fast loopback PLC gives): the memory
// held stays that of the full rings.
void BM_HourAtScanTimeZero(benchmark::State& st) {
    for (auto _ : st) {
        const long before = residentKiB();
        auto rec = std::make_unique<TrendRecorder>();
        const TimePoint start = Clock::now();
        long long handOvers = 0;
        for (std::int64_t us = 0; us < 3600LL * 1'000'000; us += 250) {
            const TimePoint t = start + std::chrono::microseconds(us);
            for (int row = 1; row <= RowCount; ++row) rec->recordValue(row, kD0, t, int(us & 0xFFFF));
            handOvers += RowCount;
        }
        const long after = residentKiB();
        st.counters["hand_overs"] = double(handOvers);
        st.counters["capacity_KiB"] = double(rec->capacityBytes()) / 1024.0;
        st.counters["rss_growth_KiB"] = double(after - before);
        benchmark::DoNotOptimize(rec->version(1));
    }
}
BENCHMARK(BM_HourAtScanTimeZero)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
