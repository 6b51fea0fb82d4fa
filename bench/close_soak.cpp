// Soak run of closing the window while it polls a slow PLC: a few hundred
// poll-then-close runs of the real window (with its own modal message boxes)
// against the simulator, whose replies come just under and just over the poll
// thread's read time-out, each run polling for a random while before the close
// request arrives as an event. Every close must end at once (a socket call in
// progress is cut short, a box still open is closed with the window); one that
// has not ended after 10 s is a hang, reported with its run, and ends the soak.
//
// Run: build/bin/close_soak [runs] [read-time-out-ms] [longest-poll-ms] [tcp|udp] [seed] [delay-ms]
//      (defaults: 300 runs, 300 ms, 3000 ms, tcp, 1). The replies come
//      time-out - 20 ms and time-out + 20 ms late, every other run, or
//      delay-ms late in every run when it is given (the product's read
//      time-out is 2000 ms: "1 2000 40000 tcp 1 1100" is one run of 0..40 s
//      against a PLC answering 1.1 s late).
// Prints the close times (median, 95th and 99th percentile, longest), how many
// took longer than 300 ms, and exits 1 on a hang or a close over 300 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "plcsim/simulator.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using Millis = std::chrono::milliseconds;

constexpr double kCloseBoundMs = 300.0;
constexpr auto kHang = std::chrono::seconds(10);

// Aborts the process when a close has not ended in time, naming the run, so a
// debugger or a core file shows every thread where it waits.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock guard(lock_);
              for (;;) {
                  if (done_) return;
                  if (!armed_) {
                      wake_.wait(guard);
                      continue;
                  }
                  const auto deadline = since_ + kHang;
                  if (wake_.wait_until(guard, deadline, [&] { return done_ || !armed_; })) continue;
                  std::fprintf(stderr, "HANG: run %d (reply delay %d ms) has not closed after %lld s\n", run_, delay_,
                               static_cast<long long>(kHang.count()));
                  std::fflush(stderr);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void arm(int run, int delay) {
        {
            std::lock_guard guard(lock_);
            armed_ = true;
            run_ = run;
            delay_ = delay;
            since_ = std::chrono::steady_clock::now();
        }
        wake_.notify_all();
    }
    void disarm() {
        {
            std::lock_guard guard(lock_);
            armed_ = false;
        }
        wake_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool done_ = false;
    int run_ = 0;
    int delay_ = 0;
    std::chrono::steady_clock::time_point since_;
    std::thread thread_;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    const int timeoutMs = argc > 2 ? std::atoi(argv[2]) : 300;
    const int longestPollMs = argc > 3 ? std::atoi(argv[3]) : 3000;
    const bool tcp = argc > 4 ? std::string(argv[4]) != "udp" : true;
    const unsigned seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1u;
    const int fixedDelay = argc > 6 ? std::atoi(argv[6]) : -1;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pollFor(0, longestPollMs);

    if (fixedDelay >= 0)
        std::printf("close soak: %d runs, MC/%s, read time-out %d ms, replies %d ms late, polling 0..%d ms\n", runs,
                    tcp ? "TCP" : "UDP", timeoutMs, fixedDelay, longestPollMs);
    else
        std::printf("close soak: %d runs, MC/%s, read time-out %d ms, replies %d or %d ms late, polling 0..%d ms\n",
                    runs, tcp ? "TCP" : "UDP", timeoutMs, timeoutMs - 20, timeoutMs + 20, longestPollMs);
    std::fflush(stdout);

    Watchdog watchdog;
    std::vector<double> under, over;
    int slow = 0;
    double longest = 0;
    int longestRun = 0;
    for (int run = 1; run <= runs; ++run) {
        const int delay = fixedDelay >= 0 ? fixedDelay : run % 2 == 0 ? timeoutMs + 20 : timeoutMs - 20;
        const bool late = delay > timeoutMs;
        morvek::plcsim::Simulator sim;
        sim.start();
        QTemporaryDir dir;
        NullSpeech speech;
        FormOptions options;
        options.dataDir = dir.path();
        // The product's own message boxes (modal), as an operator meets them.
        options.speech = &speech;
        // The probe waits for the slow reply; the poll thread's read time-out is the one under test.
        options.connectTimings.tcpRead = Millis(timeoutMs * 4 + 200);
        options.connectTimings.udpReceiveMc = Millis(timeoutMs * 4 + 200);
        // Everything else as the product has it.
        options.pollTimings.tcpRead = Millis(timeoutMs);
        options.pollTimings.udpReceive = Millis(timeoutMs);
        auto form = std::make_unique<TForm2>(options);
        form->show();
        form->TIP->setText("127.0.0.1");
        form->TP->setText(QString::number(tcp ? sim.ports().mcTcp : sim.ports().mcUdp));
        form->TCP1->setIsChecked(tcp);
        form->BM->click();
        if (!form->State().plc1HasMaker()) {
            std::fprintf(stderr, "run %d: no connection\n", run);
            return 1;
        }
        for (int n = 1; n <= 16; ++n) form->TDB[n]->setText(QStringLiteral("D%1").arg(n));
        sim.setDelay(Millis(delay));

        // The close request arrives as an event, as a window manager's does:
        // inside whatever event loop runs then, a message box's included.
        // The window has ended once it is closed and nothing of it is left open.
        QElapsedTimer timer;
        bool closeReturned = false;
        QTimer::singleShot(pollFor(random), form.get(), [&] {
            watchdog.arm(run, delay);
            timer.start();
            form->close();
            closeReturned = true;
        });
        const auto ended = [&] {
            if (!closeReturned) return false;
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) return false;
            return true;
        };
        (void)QTest::qWaitFor(ended, longestPollMs + 20000);
        form.reset();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        watchdog.disarm();
        (late ? over : under).push_back(ms);
        if (ms > kCloseBoundMs) {
            ++slow;
            std::printf("run %d: close took %.1f ms (replies %d ms late)\n", run, ms, delay);
        }
        if (ms > longest) {
            longest = ms;
            longestRun = run;
        }
        if (run % 50 == 0) {
            std::printf("... %d runs\n", run);
            std::fflush(stdout);
        }
    }

    auto report = [](const char* name, const std::vector<double>& ms) {
        std::printf("%-28s runs %4zu  median %7.1f ms  p95 %7.1f ms  p99 %7.1f ms  max %7.1f ms\n", name, ms.size(),
                    percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 0.99), percentile(ms, 1.0));
    };
    report("replies just under time-out", under);
    report("replies just over time-out", over);
    std::printf("closes over %.0f ms: %d of %d; longest %.1f ms (run %d); hangs: 0\n", kCloseBoundMs, slow, runs,
                longest, longestRun);
    return slow == 0 ? 0 : 1;
}
