// Start-up and shutdown of the window: the settings and history files, the
// first state of the record, and the release of the poll thread and the
// connections.

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <cstdio>

#include "app/memo_text.h"
#include "app/settings_file.h"
#include "app/text_file.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {
const QString kBm = QStringLiteral("BM");
const QString kBk = QStringLiteral("BK");
const QString kBo = QStringLiteral("BO");

// One line of the start-up box for a file that is kept as it is.
QString heldBackLine(const QString& path, const morvek::files::ReadResult& read) {
    if (read.status == morvek::files::ReadStatus::NotUtf8)
        return QStringLiteral("%1 はUTF-8のテキストではありません。").arg(path);
    return QStringLiteral("%1 を読み込めませんでした: %2").arg(path, read.reason);
}
}  // namespace

// Reads one start-up file. A file that exists but was not read faithfully is
// held back: it is never written, so the operator's data survives.
QStringList TForm2::readStartupFile(const QString& path, bool& heldBack, QStringList& problems) {
    morvek::files::ReadResult read = morvek::files::readLinesChecked(path);
    heldBack = !read.faithful();
    if (heldBack) problems.append(heldBackLine(path, read));
    return std::move(read.lines);
}

QString TForm2::WriteHistoryFile() {
    if (historyFileHeldBack_ || !writesFiles()) return {};
    return morvek::files::writeLinesAtomic(historyPath(), historyFileLines(), saveSteps());
}

void TForm2::FormCreate() {
    MonitorState& s = State();
    QCoreApplication::setApplicationName(QStringLiteral("MorvekPLC"));
    // The speech engine needs no per-thread initialisation here; it is made
    // with the window (see makePlatformSpeech).

    Fsiri.clear();
    FOpsvs.clear();
    QStringList problems;
    Fsiri = readStartupFile(settingsPath(), settingsFileHeldBack_, problems);
    loadHistoryLines(readStartupFile(historyPath(), historyFileHeldBack_, problems));
    // One step, in few paragraphs: line by line, a long history takes seconds.
    Memo1->setPlainText(morvek::memo::textForLines(FNames));
    if (!dataFolderNotice_.isEmpty()) dialogs().showMessage(dataFolderNotice_);
    if (!problems.isEmpty()) {
        problems.append(QStringLiteral("このファイルは終了時に上書きしません。"));
        dialogs().showMessage(problems.join(QLatin1Char('\n')));
    }

    s.clearPlc1Makers();
    s.clearPlc2Makers();
    s.HexBitLabels = 0;

    if (!Fsiri.isEmpty()) {
        const morvek::settings::Settings file = morvek::settings::parse(Fsiri);
        if (file.host) TIP->setText(*file.host);
        if (file.port) TP->setText(*file.port);
        if (file.tcp) TCP1->setIsChecked(*file.tcp);
        if (file.makerCode) s.Plc1MakerCode = *file.makerCode;
        if (file.startDevice) {
            TDB0->setText(*file.startDevice);
            const auto start = morvek::settings::startDevicesFor(*file.startDevice, s.Plc1MakerCode);
            s.StartDeviceMitsubishi = start.mitsubishi;
            s.StartDeviceKeyence = start.keyence;
            s.StartDeviceOmron = start.omron;
        }
        // The device field's change handler copies the text into RowDevice.
        for (int n = 1; n <= RowCount; ++n)
            if (file.rows[n]) TDB[n]->setText(*file.rows[n]);
        ApplyFormatLine(file.formatLine.value_or(QString()));
    }

    {
        std::lock_guard guard(s.lock);
        for (int n = 1; n <= RowCount; ++n) s.RowValue[n] = QStringLiteral("0");
    }
    s.buildDefaultPageSets();
}

void TForm2::FormShow() {
    const QString& maker = State().Plc1MakerCode;
    StyledButton* button = maker == kBm ? BM : maker == kBk ? BK : maker == kBo ? BO : nullptr;
    if (button) button->setFill(MonitorState::ColorYellow);
}

void TForm2::FormClose() {
    MonitorState& s = State();
    s.Monitoring = 0;
    // Outputs no link has taken yet are never sent: the history and the
    // journal say so before the files are saved.
    cancelQueuedWrites(morvek::out::StopKey{}, false);
    // A loss the thread may still report belongs to a connection that is going away.
    ++s.Link1.generation;
    ++s.Link2.generation;
    // Waits for the thread's actual end; a socket call in progress is cut short.
    stopPollThread();
}

void TForm2::SaveShutdownFiles() {
    if (shutdownFilesSaved_ || !writesFiles()) return;
    shutdownFilesSaved_ = true;
    MonitorState& s = State();
    shutdownWriteErrors_.clear();
    // Each file is written on its own: a failure of one never keeps the other
    // from being written or the connections from being released.
    auto report = [this](const QString& path, const QString& error) {
        if (error.isEmpty()) return;
        const QString message = QStringLiteral("%1 を保存できませんでした。\n%2").arg(path, error);
        shutdownWriteErrors_.append(message);
        std::fprintf(stderr, "MorvekPLC: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    };
    report(historyPath(), SaveHistoryFile());

    morvek::settings::Snapshot snapshot;
    if (s.PlcSwapped == 0) {
        snapshot.host = TIP->text();
        snapshot.port = TP->text();
        snapshot.tcp = TCP1->isChecked();
        snapshot.makerCode = s.Plc1MakerCode;
        snapshot.startDevice = TDB0->text();
        for (int n = 1; n <= RowCount; ++n) snapshot.rows[n] = TDB[n]->text();
    } else {
        // The PLCs' roles are exchanged: PLC1 is the one in PLC2's fields, and
        // its rows are those kept when the roles changed. So after a restart a
        // "P1;" history line is undone on the PLC that received it.
        snapshot.host = TIP2->text();
        snapshot.port = TP2->text();
        snapshot.tcp = TCP2->isChecked();
        snapshot.makerCode = s.Plc2Mitsubishi == 1 ? QStringLiteral("BM")
                             : s.Plc2Keyence == 1  ? QStringLiteral("BK")
                             : s.Plc2Omron == 1    ? QStringLiteral("BO")
                                                   : s.Plc1MakerCode;
        snapshot.startDevice = snapshot.makerCode == u"BM"   ? s.StartDeviceMitsubishi
                               : snapshot.makerCode == u"BK" ? s.StartDeviceKeyence
                               : snapshot.makerCode == u"BO" ? s.StartDeviceOmron
                                                             : TDB0->text();
        for (int n = 1; n <= RowCount; ++n) snapshot.rows[n] = s.SavedRowDevices[n];
    }
    snapshot.formatLine = FormatLineOfRows();
    Fsiri = morvek::settings::compose(snapshot);
    if (!settingsFileHeldBack_)
        report(settingsPath(), morvek::files::writeLinesAtomic(settingsPath(), Fsiri, saveSteps()));

    if (!shutdownWriteErrors_.isEmpty()) dialogs().showMessage(shutdownWriteErrors_.join(QStringLiteral("\n\n")));
}

void TForm2::FormDestroy() {
    MonitorState& s = State();
    SaveShutdownFiles();

    FOpsvs.clear();
    Fsiri.clear();

    // The poll thread has ended (closing stopped it, or the destructor did):
    // nothing uses the connections any more.
    s.Monitoring = 0;
    s.Link1.setClients({});
    s.Link2.setClients({});
}
