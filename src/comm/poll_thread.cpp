#include "comm/poll_thread.h"

#include <QMetaObject>
#include <future>
#include <memory>

#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {
const QString kConnectionLost = QStringLiteral("PLC1が切断されました。再接続してください。");
}

// ---------------------------------------------------------------------------
// The poll thread's steps on the window thread
// ---------------------------------------------------------------------------

bool FormPollWindow::runAndWait(std::function<void()> step) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        form_,
        [form = form_, step = std::move(step), done] {
            form->dispatch(step);
            done->set_value();
        },
        Qt::QueuedConnection);
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (engine_ && engine_->stopRequested()) return false;
    }
    try {
        finished.get();
        return true;
    } catch (const std::future_error&) {
        return false;  // the window went away before running the step
    }
}

void FormPollWindow::post(std::function<void()> step) {
    QMetaObject::invokeMethod(
        form_, [form = form_, step = std::move(step)] { form->dispatch(step); }, Qt::QueuedConnection);
}

RowTable<bool> FormPollWindow::readPlc2Switches() {
    auto result = std::make_shared<RowTable<bool>>();
    if (!runAndWait([form = form_, result] { *result = form->ReadPlc2Switches(); })) return {};
    return *result;
}

void FormPollWindow::reportConnectionLost() {
    runAndWait([form = form_] { form->ReportConnectionLost(); });
}

void FormPollWindow::showRowValue(int row, int value, const QString& bitsText) {
    post([form = form_, row, value, bitsText] { form->ShowRowValue(row, value, bitsText); });
}

void FormPollWindow::paintBok(std::uint32_t colour) {
    post([form = form_, colour] { form->ChangeFillColor(QStringLiteral("BOK"), colour, 0); });
}

void FormPollWindow::setBokCaption(const QString& caption) {
    post([form = form_, caption] { form->BOK->setText(caption); });
}

void FormPollWindow::markValueField(int row) {
    post([form = form_, row] { form->ChangeFillColor(QStringLiteral("TD%1").arg(row), MonitorState::ColorBlue, 0); });
}

void FormPollWindow::paintDeviceField(int row, std::uint32_t colour) {
    post([form = form_, row, colour] { form->TDB[row]->setFill(colour); });
}

// ---------------------------------------------------------------------------
// The thread
// ---------------------------------------------------------------------------

TMyThread::TMyThread(TForm2* form, MonitorState& state, morvek::poll::PollTimings timings)
    : window_(form), engine_(state, window_, timings) {
    window_.setEngine(&engine_);
}

TMyThread::~TMyThread() {
    requestStop();
    wait();
}

void TMyThread::Execute() { engine_.run(); }

void TMyThread::requestStop() {
    requestInterruption();
    engine_.requestStop();
}

// ---------------------------------------------------------------------------
// Form side
// ---------------------------------------------------------------------------

RowTable<bool> TForm2::ReadPlc2Switches() {
    RowTable<bool> on{};
    for (int n = 9; n <= RowCount; ++n) on[n] = RowSwitch[n]->isChecked();
    return on;
}

void TForm2::ReportConnectionLost() {
    MonitorState& s = State();
    if (s.Plc1Mitsubishi == 1) BMClick(BM);
    if (s.Plc1Keyence == 1) BKClick(BK);
    if (s.Plc1Omron == 1) BOClick(BO);
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorPink, 0);
    dialogs().showMessage(kConnectionLost);
}

void TForm2::ShowRowValue(int row, int value, const QString& bitsText) {
    if (row < 1 || row > RowCount) return;
    {
        // The row and bits travel with the value: a later pass may already
        // have moved the shared pair on.
        std::lock_guard guard(State().lock);
        State().LastPolledRow = row;
        State().RowBitsText = bitsText;
    }
    TD[row]->setText(QString());
    TD[row]->setText(QString::number(value));
}

void TForm2::stopPollThread() {
    TMyThread* thread = State().PollThread;
    if (!thread) return;
    thread->requestStop();
    thread->wait();
    delete thread;
    State().PollThread = nullptr;
}
