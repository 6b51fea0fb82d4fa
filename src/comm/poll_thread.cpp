#include "comm/poll_thread.h"

#include <QMetaObject>
#include <algorithm>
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

void FormPollWindow::stop() {
    {
        std::lock_guard guard(sync_->lock);
        sync_->stopped = true;
    }
    sync_->wake.notify_all();
}

bool FormPollWindow::runAndWait(std::function<void()> step) {
    const std::uint64_t ticket = ++issued_;
    QMetaObject::invokeMethod(
        form_,
        [form = form_, step = std::move(step), sync = sync_, ticket] {
            form->dispatch(step);
            {
                std::lock_guard guard(sync->lock);
                sync->finished = std::max(sync->finished, ticket);
            }
            sync->wake.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock guard(sync_->lock);
    sync_->wake.wait(guard, [&] { return sync_->finished >= ticket || sync_->stopped; });
    return sync_->finished >= ticket;
}

void FormPollWindow::post(std::function<void()> step) {
    QMetaObject::invokeMethod(
        form_, [form = form_, step = std::move(step)] { form->dispatch(step); }, Qt::QueuedConnection);
}

void FormPollWindow::reportConnectionLost(int generation) {
    runAndWait([form = form_, generation] { form->ReportConnectionLost(generation); });
}

void FormPollWindow::showRowValue(int row, int value, const QString& bitsText) {
    // The time of the read travels with the value, for the row's trend.
    post([form = form_, row, value, bitsText, readAt = morvek::trend::Clock::now()] {
        form->ShowRowValue(row, value, bitsText, readAt);
    });
}

void FormPollWindow::showRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bitsText) {
    post([form = form_, row, value, next, bitsText, readAt = morvek::trend::Clock::now()] {
        form->ShowRowWords(row, value, next, bitsText, readAt);
    });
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
    post([form = form_, row, colour] {
        // A fault mark that arrives once no link polls the row (disconnected,
        // or routed to a PLC without a maker) describes nothing present.
        if (colour == MonitorState::ColorPink && !form->linkPolled(form->State().linkOfRow(row))) return;
        form->TDB[row]->setFill(colour);
    });
}

void FormPollWindow::writeFinished(const morvek::poll::WriteOutcome& outcome) {
    post([form = form_, outcome] { form->recordWrite(outcome); });
}

void FormPollWindow::readRefused(int link, int row, const QString& device, std::uint16_t endCode,
                                 morvek::comm::Maker maker) {
    post([form = form_, link, row, device, endCode, maker] { form->ExplainReadRefusal(link, row, device, endCode, maker); });
}

void FormPollWindow::endRowWait(int row, std::uint32_t writesTaken) {
    post([form = form_, row, writesTaken] { form->EndRowWait(row, writesTaken); });
}

// ---------------------------------------------------------------------------
// The thread
// ---------------------------------------------------------------------------

TMyThread::TMyThread(TForm2* form, MonitorState& state, morvek::poll::PollTimings timings)
    : window_(form), engine_(state, window_, timings) {}

TMyThread::~TMyThread() {
    requestStop();
    wait();
}

void TMyThread::Execute() { engine_.run(); }

void TMyThread::requestStop() {
    requestInterruption();
    window_.stop();
    engine_.requestStop();
}

// ---------------------------------------------------------------------------
// Form side
// ---------------------------------------------------------------------------

void TForm2::ReportConnectionLost(int generation) {
    MonitorState& s = State();
    // A maker button or closing has replaced or dropped that connection since:
    // its loss is not the present one's.
    if (generation != s.Link1.generation) return;
    s.Plc1Lost = 1;
    if (linkPolled(2) && s.PlcSwapped == 0) {
        // PLC2 goes on: only PLC1 is dropped. Its rows keep their devices (their
        // values go stale until PLC1 is connected again) and the rows routed to
        // PLC2 stay there, read on.
        dropLostPlc1();
    } else {
        // PLC1 is disconnected as by its maker button.
        if (s.Plc1Mitsubishi == 1) BMClick(BM);
        if (s.Plc1Keyence == 1) BKClick(BK);
        if (s.Plc1Omron == 1) BOClick(BO);
    }
    if (!linkPolled(2)) s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorPink, 0);
    dialogs().showMessage(kConnectionLost);
}

void TForm2::ShowRowValue(int row, int value, const QString& bitsText) {
    ShowRowValue(row, value, bitsText, morvek::trend::Clock::now());
}

void TForm2::ShowRowValue(int row, int value, const QString& bitsText, morvek::trend::TimePoint readAt) {
    if (row < 1 || row > RowCount) return;
    // A read without the next word: a two-word row keeps the one it has.
    ShowRowWords(row, value, State().RowNextWord[row], bitsText, readAt);
}

void TForm2::ShowRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bitsText,
                          morvek::trend::TimePoint readAt) {
    if (row < 1 || row > RowCount) return;
    MonitorState& s = State();
    const morvek::grid::ValueFormat format = s.RowFormat[row];
    s.RowNextWord[row] = format.twoWords() ? next : std::nullopt;
    recordTrendValue(row, value, readAt);
    {
        // The row and bits travel with the value: a later pass may already
        // have moved the shared pair on.
        std::lock_guard guard(s.lock);
        s.LastPolledRow = row;
        s.RowBitsText = bitsText;
        // The operator is typing into this very field (a read already on its
        // way when they entered it has come back): what they typed stays, in
        // the field and in the row's value that ENT writes.
        if (s.EditingTD == 1 && s.FocusedField == TD[row]->objectName()) {
            const QString word = TD[row]->text().isEmpty() ? QString() : RowWordText(row, TD[row]->text());
            if (!word.isNull()) s.RowValue[row] = word;
            return;
        }
    }
    TD[row]->setText(QString());
    TD[row]->setText(morvek::grid::FormatValue(format, static_cast<std::uint16_t>(value), s.RowNextWord[row]));
    // The row keeps its own word, whatever the field shows of it.
    std::lock_guard guard(s.lock);
    s.RowValue[row] = QString::number(value);
}

void TForm2::EndRowWait(int row, std::uint32_t writesTaken) {
    if (row < 1 || row > RowCount) return;
    MonitorState& s = State();
    if (writesTaken >= RowAwaitedWrite[row]) s.RowValuePending[row] = 0;
}

void TForm2::stopPollThread() {
    TMyThread* thread = State().PollThread;
    if (!thread) return;
    thread->requestStop();
    thread->wait();
    delete thread;
    State().PollThread = nullptr;
}
