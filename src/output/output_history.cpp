// The output history: its display, the two buttons that clear it, and its
// file, written after every change so a power cut loses no output in force.
// Its lines are the output machine's entries.

#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/memo_text.h"
#include "app/text_file.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {
constexpr auto kHistorySaveDelay = std::chrono::milliseconds(50);
}

// The memo is redrawn once the handler that changed the history has
// returned: laying out its text takes longer than anything an output does,
// and a quick series of changes is laid out once.
void TForm2::RefreshHistoryMemo() {
    if (memoRefreshQueued_) return;
    memoRefreshQueued_ = true;
    queue([this] {
        memoRefreshQueued_ = false;
        Memo1->setPlainText(morvek::memo::textForLines(FNames));
        queueHistorySave();
    });
}

// The file is written shortly after the change, not inside the handler: an
// ENT's write reaches the PLC without waiting for the disk, and the changes of
// a quick series of outputs are written once.
void TForm2::queueHistorySave() {
    if (historySaveQueued_) return;
    historySaveQueued_ = true;
    QTimer::singleShot(kHistorySaveDelay, this, [this] {
        historySaveQueued_ = false;
        dispatch([this] { saveHistoryNow(); });
    });
}

// A failure is told once: the next change tries again, and shutdown reports
// its own attempt.
void TForm2::saveHistoryNow() {
    const QString error = SaveHistoryFile();
    if (error.isEmpty() || historySaveErrorShown_) return;
    historySaveErrorShown_ = true;
    std::fprintf(stderr, "MorvekPLC: cannot write %s: %s\n", qPrintable(historyPath()), qPrintable(error));
    dialogs().showMessage(QStringLiteral("%1 を保存できませんでした。\n%2").arg(historyPath(), error));
}

// A history file that could not be read at start is held back and never
// written (WriteHistoryFile); an unchanged history is not written again.
QString TForm2::SaveHistoryFile() {
    const QStringList lines = historyFileLines();
    if (savedHistory_ && *savedHistory_ == lines) return {};
    const QString error = WriteHistoryFile();
    if (error.isEmpty()) savedHistory_ = lines;
    return error;
}

QStringList TForm2::historyFileLines() const {
    QStringList lines;
    lines.reserve(FNames.size());
    // A history names few PLCs: the first few tails are made once each.
    constexpr std::size_t kKeptTails = 16;
    std::vector<std::pair<morvek::out::LinkId, QString>> tails;
    const auto tailOf = [&](const morvek::out::LinkId& link) {
        for (const auto& [known, tail] : tails)
            if (known == link) return tail;
        // Only a PLC the file can name again (an address and a port) gets a tail.
        const std::string where = morvek::out::linkText(link);
        const QString tail = morvek::out::parseLinkText(where) == link
                                 ? QStringLiteral(" @") + QString::fromStdString(where)
                                 : QString();
        if (tails.size() < kKeptTails) tails.emplace_back(link, tail);
        return tail;
    };
    // The lines shown, each with the PLC its entry was written to.
    std::size_t next = 0;
    for (qsizetype i = 0; i < FNames.size(); ++i) {
        while (next < outputs_.entries.size() && outputs_.entries[next].id != historyIds_[static_cast<std::size_t>(i)])
            ++next;
        const morvek::out::Entry* entry = next < outputs_.entries.size() ? &outputs_.entries[next] : nullptr;
        const bool named = entry && entry->link && morvek::out::namesOutput(*entry);
        lines.append(named ? FNames[i] + tailOf(*entry->link) : FNames[i]);
    }
    return lines;
}

// Clearing the history takes every undo away: it is asked first, and what
// the grid marks as the operator's (the blue of bits and value fields) goes
// with it.
bool TForm2::confirmHistoryClear() {
    return dialogs().askYesNo(QStringLiteral("出力履歴をすべて削除しますか？"));
}

void TForm2::clearHistory() {
    stepOutputs(morvek::out::HistoryCleared{});
    for (int r = 1; r <= RowCount; ++r) {
        for (int k = 1; k <= RowCount; ++k) {
            StyledButton* bit = BitButton[r][k];
            if (bit->fill() != MonitorState::ColorBlue) continue;
            bit->setFill(MonitorState::ColorCyan);
            bit->setStroke(MonitorState::ColorCyan);
        }
        RowWordInHistory[r] = false;
        if (TD[r]->fill() == MonitorState::ColorBlue) ChangeFillColor(QStringLiteral("TD%1").arg(r), MonitorState::ColorWhite, 0);
    }
}

void TForm2::OutDelClick(QObject*) {
    if (confirmHistoryClear()) clearHistory();
}

void TForm2::Button1Click(QObject*) {
    if (!confirmHistoryClear()) return;
    MonitorState& s = State();
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    clearHistory();
    s.Monitoring = 1;
}
