#pragma once
// TMyThread: the poll thread. It runs the poll passes and reaches the window
// only through queued or waited-for calls on the window thread.

#include <QThread>

#include "comm/poll_engine.h"

class TForm2;

// The window side of a pass, carried out on the window thread.
class FormPollWindow : public morvek::poll::PollWindow {
public:
    explicit FormPollWindow(TForm2* form) : form_(form) {}
    // Set when the thread is asked to stop: a pass no longer waits for the window.
    void setEngine(const morvek::poll::PollEngine* engine) { engine_ = engine; }

    RowTable<bool> readPlc2Switches() override;
    void reportConnectionLost() override;
    void showRowValue(int row, int value, const QString& bitsText) override;
    void paintBok(std::uint32_t colour) override;
    void setBokCaption(const QString& caption) override;
    void markValueField(int row) override;
    void paintDeviceField(int row, std::uint32_t colour) override;

private:
    // Runs the step on the window thread and waits for it, unless the thread is
    // asked to stop meanwhile (the window may be closing and not run it).
    bool runAndWait(std::function<void()> step);
    void post(std::function<void()> step);

    TForm2* form_;
    const morvek::poll::PollEngine* engine_ = nullptr;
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
    void wakeForWrite() { engine_.wakeForWrite(); }

protected:
    void run() override { Execute(); }

private:
    FormPollWindow window_;
    morvek::poll::PollEngine engine_;
};
