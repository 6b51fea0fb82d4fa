#pragma once
// TMyThread: the poll thread. It runs the poll passes and reaches the window
// only through queued or waited-for calls on the window thread.

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "comm/poll_engine.h"

class TForm2;

// The window side of a pass, carried out on the window thread.
class FormPollWindow : public morvek::poll::PollWindow {
public:
    explicit FormPollWindow(TForm2* form) : form_(form), sync_(std::make_shared<Sync>()) {}
    // Any thread: from now on a pass no longer waits for the window (it may be
    // closing and never run the step); a wait under way ends at once.
    void stop();

    void reportConnectionLost(int generation) override;
    void showRowValue(int row, int value, const QString& bitsText) override;
    void showRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bitsText) override;
    void paintBok(std::uint32_t colour) override;
    void setBokCaption(const QString& caption) override;
    void markValueField(int row) override;
    void paintDeviceField(int row, std::uint32_t colour) override;
    void writeFinished(const morvek::poll::WriteOutcome& outcome) override;
    void endRowWait(int row, std::uint32_t writesTaken) override;
    void readRefused(int link, int row, const QString& device, std::uint16_t endCode,
                     morvek::comm::Maker maker) override;

private:
    // Runs the step on the window thread and waits for it, unless the thread is
    // asked to stop meanwhile (the window may be closing and not run it).
    bool runAndWait(std::function<void()> step);
    void post(std::function<void()> step);

    // Shared with the queued steps, which may run after this object is gone.
    struct Sync {
        std::mutex lock;
        std::condition_variable wake;
        std::uint64_t finished = 0;  // the last waited-for step that has run
        bool stopped = false;
    };

    TForm2* form_;
    std::shared_ptr<Sync> sync_;
    std::atomic<std::uint64_t> issued_{0};
};

class TMyThread : public QThread {
    Q_OBJECT
public:
    TMyThread(TForm2* form, MonitorState& state, morvek::poll::PollTimings timings);
    ~TMyThread() override;

    // The thread body: passes until a stop is requested.
    void Execute();
    // Ends the passes soon: pauses wake at once, waits for the window are dropped.
    void requestStop();
    // A write was handed over: the pause under way ends at once. Any thread.
    void wakeForWrite(int plc = 0) { engine_.wakeForWrite(plc); }

protected:
    void run() override { Execute(); }

private:
    FormPollWindow window_;
    morvek::poll::PollEngine engine_;
};
