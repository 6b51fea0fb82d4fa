// Start-up of the window with a long output history: the window thread's time
// from creation (the settings and history files are read, the memo filled)
// until the window is shown and painted, and the time to write the files back
// at destruction. With `tails:1` every line of the history names its PLC.
//
// Run: build/bin/startup_bench (sets the offscreen platform when none is set).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "app/text_file.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each line names the PLC it went to when `tails` is set, as the panel writes them now.
void writeHistory(const QString& folder, int lineCount, bool tails) {
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        QString line = QStringLiteral("P%1;D%2:%3").arg(1 + i % 2).arg(i % 8000).arg(i % 16, 0, 16).toUpper();
        if (tails) line += i % 2 == 0 ? QStringLiteral(" @192.168.0.10:5000/TCP/Mitsubishi")
                                      : QStringLiteral(" @192.168.0.11:9600/UDP/Omron");
        lines << line;
    }
    morvek::files::writeLinesAtomic(QDir(folder).filePath(QStringLiteral("FMorvekPLC2.txt")), lines);
}

void BM_StartupWithHistory(benchmark::State& st) {
    QTemporaryDir dir;
    writeHistory(dir.path(), static_cast<int>(st.range(0)), st.range(1) == 1);
    RecordingDialogs dialogs;
    NullSpeech speech;
    FormOptions options;
    options.dataDir = dir.path();
    options.dialogs = &dialogs;
    options.speech = &speech;
    double shutdownSeconds = 0;
    for (auto _ : st) {
        auto form = std::make_unique<TForm2>(options);
        form->show();
        QApplication::processEvents();
        form->repaint();
        benchmark::DoNotOptimize(form->Memo1->blockCount());

        st.PauseTiming();
        const auto t0 = Clock::now();
        form->close();
        form.reset();
        shutdownSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        st.ResumeTiming();
    }
    st.counters["shutdown_ms"] = 1000.0 * shutdownSeconds / double(st.iterations());
}
BENCHMARK(BM_StartupWithHistory)
    ->Args({0, 0})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->ArgNames({"history_lines", "tails"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
