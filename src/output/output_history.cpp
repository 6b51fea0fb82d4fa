// The output history: its display, the two buttons that clear it, and its
// file, written after every change so a power cut loses no output in force.

#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/text_file.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {
constexpr auto kHistorySaveDelay = std::chrono::milliseconds(50);
}

void TForm2::RefreshHistoryMemo() {
    Memo1->setPlainText(FNames.join(QLatin1Char('\n')));
    queueHistorySave();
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

QString TForm2::SaveHistoryFile() {
    if (historyLoadFailed_) return {};
    if (savedHistory_ && *savedHistory_ == FNames) return {};
    const QString error = morvek::files::writeLinesAtomic(historyPath(), FNames);
    if (error.isEmpty()) savedHistory_ = FNames;
    return error;
}

void TForm2::OutDelClick(QObject*) {
    FNames.clear();
    RefreshHistoryMemo();
}

void TForm2::Button1Click(QObject*) {
    MonitorState& s = State();
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), MonitorState::ColorGrey, 0);
    FNames.clear();
    RefreshHistoryMemo();
    s.Monitoring = 1;
}
