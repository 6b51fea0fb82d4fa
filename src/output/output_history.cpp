// The output history: its display, the two buttons that clear it, and its
// file, written after every change so a power cut loses no output in force.

#include <QPlainTextEdit>
#include <cstdio>

#include "app/text_file.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::RefreshHistoryMemo() {
    Memo1->setPlainText(FNames.join(QLatin1Char('\n')));
    queueHistorySave();
}

// The file is written after the current event, so an ENT hands its write to
// the poll thread before the disk is touched; changes within one event are
// written once.
void TForm2::queueHistorySave() {
    if (historySaveQueued_) return;
    historySaveQueued_ = true;
    queue([this] {
        historySaveQueued_ = false;
        const QString error = SaveHistoryFile();
        if (error.isEmpty() || historySaveErrorShown_) return;
        historySaveErrorShown_ = true;
        std::fprintf(stderr, "MorvekPLC: cannot write %s: %s\n", qPrintable(historyPath()), qPrintable(error));
        dialogs().showMessage(QStringLiteral("%1 を保存できませんでした。\n%2").arg(historyPath(), error));
    });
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
