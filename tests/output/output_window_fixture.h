#pragma once
// The real window with helpers to put rows, values and selections in place
// and to read back what the operator sees: colours, captions, labels and the
// output history.

#include <QPlainTextEdit>
#include <optional>
#include <vector>

#include "output/core/write_request.h"
#include "output/output_state.h"

#include "support/form_fixture.h"
#include "ui/widgets.h"

class OutputWindowTest : public FormFixture {
protected:
    using C = MonitorState;

    void SetUp() override { showForm(); }

    MonitorState& state() { return form->State(); }

    // A fresh window, for tables whose cases must not see each other.
    void freshForm() {
        destroyForm();
        QFile::remove(historyPath());  // the last window's history is not this one's
        speech.spoken.clear();
        dialogs.messages.clear();
        showForm();
    }

    // PLC1 chosen as Mitsubishi and polling running.
    void monitorMitsubishi() {
        state().Plc1Mitsubishi = 1;
        state().Monitoring = 1;
    }

    // The row's device as the device field and the shared table hold it.
    void setDevice(int row, const QString& device) {
        form->TDB[row]->setText(device);
        std::lock_guard guard(state().lock);
        state().RowDevice[row] = device;
    }
    QString rowDevice(int row) {
        std::lock_guard guard(state().lock);
        return state().RowDevice[row];
    }
    QString rowValue(int row) {
        std::lock_guard guard(state().lock);
        return state().RowValue[row];
    }

    // Captions of a row's bit buttons: "0".."F" or "0".."15".
    void setCaptions(int row, bool hex) {
        for (int k = 1; k <= RowCount; ++k)
            form->BitButton[row][k]->setText(hex ? QString::number(k - 1, 16).toUpper() : QString::number(k - 1));
    }

    // What the poll thread hands over: the row and its bits first, then the
    // value field is emptied and set to the value.
    void handOver(int row, int value) {
        {
            std::lock_guard guard(state().lock);
            state().LastPolledRow = row;
            state().RowBitsText = QStringLiteral("%1").arg(value & 0xFFFF, 16, 2, QLatin1Char('0'));
        }
        form->TD[row]->setText(QString());
        form->TD[row]->setText(QString::number(value));
    }

    // The requests ENT and CR queued that no link has taken yet, oldest first.
    std::vector<morvek::out::WriteRequest> queued() const { return form->State().Writes.waiting(); }

    // The link takes the oldest request waiting (there is no poll thread
    // here), as its pass does: reads of the row from now on follow the write.
    std::optional<morvek::out::WriteRequest> takeWrite() {
        const auto waiting = queued();
        if (waiting.empty()) return std::nullopt;
        auto request = state().Writes.take(waiting.front().plc);
        if (request && request->row >= 1 && request->row <= RowCount) ++state().RowWritesTaken[request->row];
        return request;
    }

    // The link's answer to a request it took: the word it read just before
    // and what the PLC said, as the poll thread reports it to the window.
    void answerWrite(const morvek::out::WriteRequest& request, std::uint16_t before,
                     morvek::poll::WriteOutcome::Result result = morvek::poll::WriteOutcome::Result::Ok) {
        morvek::poll::WriteOutcome outcome;
        outcome.id = request.id;
        outcome.row = request.row;
        outcome.link = request.plc;
        outcome.device = QString::fromStdString(request.deviceText);
        outcome.oldWord = before;
        outcome.newWord = morvek::out::wordAfter(request, before);
        outcome.kind = request.bit != 0 ? morvek::poll::WriteOutcome::Kind::Bit : morvek::poll::WriteOutcome::Kind::Word;
        outcome.bitNumber = request.bit;
        outcome.undo = request.origin == morvek::out::Origin::Undo;
        outcome.result = result;
        outcome.host = QString::fromStdString(request.link.host);
        outcome.port = request.link.port;
        outcome.tcp = request.link.tcp;
        outcome.maker = request.link.maker;
        form->recordWrite(outcome);
    }

    // The oldest request taken and landed: the PLC held `before` (the word
    // shown when it was asked for, when not given).
    std::optional<morvek::out::WriteRequest> landWrite(std::optional<std::uint16_t> before = std::nullopt) {
        auto request = takeWrite();
        if (request) answerWrite(*request, before.value_or(request->shownBefore.value_or(0)));
        return request;
    }

    StyledButton* bit(int row, int bitNumber) { return form->BitButton[row][bitNumber]; }
    std::uint32_t fillOf(const QString& name) { return styleOf(form->FindComponent(name))->fill(); }
    std::uint32_t strokeOf(const QString& name) { return styleOf(form->FindComponent(name))->stroke(); }
    // Paints a control directly, as if an earlier step had left it so.
    void paint(const QString& name, std::uint32_t colour) {
        styleOf(form->FindComponent(name))->setFill(colour);
        styleOf(form->FindComponent(name))->setStroke(colour);
    }

    void setHistory(const QStringList& lines) {
        form->loadHistoryLines(lines);
        form->RefreshHistoryMemo();
    }
    // The memo as the operator sees it, once the window has drawn it.
    QStringList memoLines() const {
        QCoreApplication::processEvents();
        const QString text = form->Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

// Names a colour in failure messages.
inline const char* colourName(std::uint32_t c) {
    switch (c) {
    case MonitorState::ColorGrey: return "Grey";
    case MonitorState::ColorWhite: return "White";
    case MonitorState::ColorCyan: return "Cyan";
    case MonitorState::ColorBlue: return "Blue";
    case MonitorState::ColorPink: return "Pink";
    case MonitorState::ColorYellow: return "Yellow";
    case MonitorState::ColorBlack: return "Black";
    case MonitorState::ColorOrange: return "Orange";
    case MonitorState::ColorRed: return "Red";
    default: return "other";
    }
}
