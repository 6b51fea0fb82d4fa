#pragma once
// TForm2: the panel's only window, and the index of the whole system.
//
// The window owns every control and every event handler. Handlers keep the
// names the operators' manuals and the file formats are written against
// (BOKClick, TDB1Typing, ...). Their definitions live in the subsystem folders,
// one file per behaviour; this header groups their declarations by subsystem.
//
// Threads: everything here runs on the window thread unless a declaration says
// otherwise.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>

#include "app/monitor_state.h"
#include "app/text_file.h"
#include "comm/maker.h"
#include "comm/poll_engine.h"
#include "output/core/output_machine.h"
#include "output/core/write_request.h"
#include "output/output_intent.h"
#include "comm/poll_timings.h"
#include "trend/trend_recorder.h"

class QListWidget;
class QPlainTextEdit;
class StyledButton;
class StyledEdit;
class StyledPanel;
class OnOffSwitch;
class TextLabel;
class Dialogs;
class Speech;
class TrendWindow;
namespace morvek::deviceset {
struct LoadedSet;
}
namespace morvek::files {
class WriteJournal;
class DataFolderLock;
}

// Signature of a key-down handler: Key is the virtual key (0 = consumed),
// KeyChar the typed character, Shift the modifier state.
using KeyDownHandler =
    std::function<void(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift)>;

// Time-outs of a maker button's connection and probe.
struct ConnectTimings {
    std::chrono::milliseconds tcpConnect{2000};
    std::chrono::milliseconds tcpRead{2000};
    std::chrono::milliseconds udpReceiveMc{1000};
    std::chrono::milliseconds udpReceiveOmron{3000};
    std::chrono::milliseconds settle{100};
};

struct FormOptions {
    // Folder of the settings, history and device-set files; empty = the
    // executable's folder when it is writable, else the per-user data folder.
    QString dataDir;
    // Message boxes and speech; null = the platform's.
    Dialogs* dialogs = nullptr;
    Speech* speech = nullptr;
    ConnectTimings connectTimings;
    morvek::poll::PollTimings pollTimings;
    // Starts with the keypad switch SKBON on (touch screens without a keyboard).
    bool keypadOn = false;
    // How every file of the window is saved; tests put in a failing step.
    morvek::files::SaveSteps saveSteps;
    // Watches only: polls and shows, and sends no write on any path.
    bool monitorOnly = false;
    // A row's value not read afresh for this long is marked stale.
    std::chrono::milliseconds staleAfter{2000};
};

class TForm2 : public QWidget {
    Q_OBJECT

public:
    using Options = FormOptions;

    explicit TForm2(Options options = {});
    ~TForm2() override;

    // ---------------------------------------------------------------------
    // Shared state and services
    // ---------------------------------------------------------------------
    MonitorState& State() { return *state_; }
    Dialogs& dialogs() { return *dialogs_; }
    Speech& speech() { return *speech_; }
    QString dataDir() const { return dataDir_; }
    // Another panel holds the data folder: this one said so and must end
    // without being shown (it reads and writes no file).
    bool dataFolderRefused() const { return dataFolderRefused_; }
    // Whether the window may write its files: it holds the data folder and
    // does not only watch.
    bool writesFiles() const;
    // The steps every file save of the window goes through.
    const morvek::files::SaveSteps& saveSteps() const { return saveSteps_; }
    QString settingsPath() const;
    QString historyPath() const;

    // ---------------------------------------------------------------------
    // Controls: lookup by name, ignoring case
    // ---------------------------------------------------------------------
    QWidget* FindComponent(const QString& name) const;
    template <class T>
    T* find(const QString& name) const {
        return qobject_cast<T*>(FindComponent(name));
    }
    // The control of that name and kind; raises std::logic_error when there is none.
    template <class T>
    T* control(const QString& name) const {
        T* c = find<T>(name);
        if (!c) missingControl(name);
        return c;
    }
    // Every control name, as given at creation (not lower-cased).
    QStringList controlNames() const;

    // ---------------------------------------------------------------------
    // Event plumbing
    // ---------------------------------------------------------------------
    // Runs one handler: a raised error ends it, is shown in a message box and
    // the window goes on. Returns false when the handler raised.
    bool dispatch(const std::function<void()>& handler);
    // Runs the handler later on the window thread, after the current event.
    void queue(std::function<void()> handler);
    // Posts a key press of a virtual key to the focused control: it arrives
    // after the current handler returns and takes the normal key route.
    void injectKey(quint16 key);

    void onClick(QWidget* control, std::function<void(QObject*)> handler);
    void onTyping(StyledEdit* edit, std::function<void(QObject*)> handler);
    void onChange(StyledEdit* edit, std::function<void(QObject*)> handler);
    void onEnter(QWidget* control, std::function<void(QObject*)> handler);
    void onExit(QWidget* control, std::function<void(QObject*)> handler);
    void onKeyDown(QWidget* control, KeyDownHandler handler);
    void onDoubleClick(QWidget* control, std::function<void(QObject*)> handler);
    // Replaces the window's own key handler (tests observe the route with it).
    void setFormKeyDownHandler(KeyDownHandler handler) { formKeyDown_ = std::move(handler); }

    // ---------------------------------------------------------------------
    // Subsystem 1: start-up, shutdown, settings files (src/app)
    // ---------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    QStringList Fsiri;
    QStringList FOpsvs;

private:
    // The output machine: the pick and entry it was asked for, the history's
    // entries (newest first) and the requests on their way.
    morvek::out::OutputState outputs_;
    // The lines the history shows, each entry's shown line in the entries'
    // order (an entry whose undo is on its way left it), and their ids.
    QStringList historyLines_;
    std::vector<std::uint64_t> historyIds_;

public:
    // The history as it shows: one line per entry of the output machine, newest
    // first. Kept by the machine's steps; read only.
    const QStringList& FNames{historyLines_};
    // The history is these lines, as a history file holds them (start-up, tests).
    void loadHistoryLines(const QStringList& lines);
    // The output machine's state (read only).
    const morvek::out::OutputState& outputs() const { return outputs_; }
    // One event of the output machine: the window's view of the rows is what
    // it decides on, the history's lines follow its entries. The effects left
    // to carry out are returned.
    std::vector<morvek::out::Effect> stepOutputs(const morvek::out::Event& event);
    // Writes the history and settings files once, when the window closes (or,
    // never closed, when it is destroyed), after the poll thread has stopped. A
    // file that could not be saved keeps its old contents and is named in one
    // box, shown while the window is still there.
    void SaveShutdownFiles();
    // Errors met while writing the files at shutdown (empty when all went well).
    QStringList shutdownWriteErrors() const { return shutdownWriteErrors_; }
    // A start-up file that existed but could not be read faithfully (read
    // error, a folder of that name, not UTF-8) is held back: never written.
    bool settingsFileHeldBack() const { return settingsFileHeldBack_; }
    bool historyFileHeldBack() const { return historyFileHeldBack_; }
    // Replaces the history file by FNames atomically (temporary file beside it,
    // flush, rename). Writes nothing while the file is held back. Returns the
    // reason when the write failed, else an empty text.
    QString WriteHistoryFile();

    // ---------------------------------------------------------------------
    // Subsystem 2: connecting a PLC and the poll thread (src/comm)
    // ---------------------------------------------------------------------
    void BMClick(QObject* Sender);
    void BKClick(QObject* Sender);
    void BOClick(QObject* Sender);
    void TCP1Click(QObject* Sender);
    void TCP2Click(QObject* Sender);
    void EnableRowFields();
    // The link's PLC is connected and polled (a maker chosen, not off-line).
    bool linkPolled(int plc);
    // Why the last connection of that PLC's maker buttons failed; none after a success.
    std::optional<morvek::comm::ConnectFault> lastConnectFault(int plc) const { return lastConnectFault_[plc == 2 ? 2 : 1]; }
    // Steps the poll thread runs on the window thread.
    // The poll thread lost PLC1's connection of that generation.
    void ReportConnectionLost(int generation);
    // Shows a value handed over by the poll thread: the row's value field is set
    // to empty and then to the value, with the row and bits carried along.
    void ShowRowValue(int row, int value, const QString& bitsText);
    // The same, with the time the poll thread read the value (kept in the row's trend).
    void ShowRowValue(int row, int value, const QString& bitsText, morvek::trend::TimePoint readAt);
    // The PLC of that link answered a read with an end code: the operator is
    // told once a fault what it means and what to check.
    void ExplainReadRefusal(int link, int row, const QString& device, std::uint16_t endCode, morvek::comm::Maker maker);
    // A read of the row made once its link had taken `writesTaken` writes for
    // it ends the row's output wait if that includes the awaited write.
    void EndRowWait(int row, std::uint32_t writesTaken);

    // ---------------------------------------------------------------------
    // Subsystem 3: device addresses, row device entry, row page store (src/grid)
    // ---------------------------------------------------------------------
    void TDB1Change(QObject* Sender);
    void TDB1Typing(QObject* Sender);
    void TDB9Typing(QObject* Sender);
    void TDB0Typing(QObject* Sender);
    void UpdateTDB1Text();
    void UpdateTDB16Text();
    void SaveRowsToPage();
    void StorePagesForMaker();
    void LoadPagesForMaker();
    void TD1Change(QObject* Sender);
    void ResetGrid();
    void FCH15Click(QObject* Sender);

    // Value formats (src/grid/value_format_choice.cpp): each row's value field shows its value
    // in the row's format; the mark FMT<n> in the field's left edge names it and a tap (or
    // Ctrl+F in the row's value or device field) steps to the next format.
    RowTable<StyledButton*> FormatMark{};
    void FormatMarkClick(QObject* Sender);
    void SetRowFormat(int row, morvek::grid::ValueFormat format);
    // Shows a value read with the next word beside it (two-word formats).
    void ShowRowWords(int row, int value, std::optional<std::uint16_t> next, const QString& bitsText,
                      morvek::trend::TimePoint readAt);
    // The word a value field's text stands for in the row's format, as the decimal text the row
    // keeps (RowValue); a null text when the text is no word of the row (a two-word value, a
    // sign still being typed).
    QString RowWordText(int row, const QString& fieldText);
    std::optional<morvek::output::OutputIntent> RecordPairEntry(int row);
    // The rows' formats as the settings file and device sets keep them; empty when all are U16.
    QString FormatLineOfRows();
    void ApplyFormatLine(const QString& line);
    void keepRowWordAcrossPick(int row);
    // Draws the row's value smaller when it is too wide for its field.
    void FitValueText(int row);
    void wireValueFormatHandlers();

    // Row device entry (src/grid/row_device_entry.cpp, start_device_entry.cpp)
    void TDB1Enter(QObject* Sender);
    void TDB1Exit(QObject* Sender);
    void TDB1Click(QObject* Sender);
    void TDB1KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void TDB0Enter(QObject* Sender);
    void TDB0Exit(QObject* Sender);
    void TDB0Click(QObject* Sender);
    void TDB0KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void BXYClick(QObject* Sender);
    // The row selection shared by the device and value fields' clicks.
    void SelectRow(int row, bool fromValueField);
    // The "-count" fill of `count` rows from `row`. False when the range
    // would pass row 16: nothing was filled and the Enter key goes on.
    bool FillRowRange(int row, const QString& device, qint64 count);
    void FillRowsFromStartDevice();
    // The keypad step of a click on a device field, a value field or TDB0:
    // with the keypad switch on, the keypad serves the field.
    void ShowKeypadForField(QWidget* field, MonitorState::Flag& editingFlag);
    // Runs ENT as its button does.
    void runEnt();
    // ENT with the output the operator has just made by Enter in a value
    // field (none: ENT's own, the pick or a word typed and not entered).
    // Only such an output makes a write.
    void runOutput(std::optional<morvek::output::OutputIntent> made);
    // Whether ENT can write the row now (src/output/bit_word_output.cpp):
    // its own PLC has a maker, that PLC's frames address its device text and
    // the value shown is that device's.
    bool RowCanBeWritten(int row);
    // Tells the operator why an output he asked for on the row is not made.
    void ExplainUnwritableRow(int row);
    // Why an output on the row cannot be made now, in the operator's words
    // (empty: none the operator needs telling).
    QString RowRefusal(int row);
    // A word entered in the row's value field (src/grid/row_value_entry.cpp):
    // refused (raises) unless the field holds a word of the row's format;
    // taken as the row's value; the output to make, with its history line
    // holding the value the field showed when it was entered; on a row ENT
    // cannot write, explained, and none.
    std::optional<morvek::output::OutputIntent> RecordWordEntry(int row);
    // The value field the operator entered last and its text then; `typedRow`:
    // a word typed there that ENT, not Enter, is to confirm (0 once Enter, a
    // device field or ENT has dealt with it).
    struct ValueEdit {
        int typedRow = 0;
        QString textOnEnter;
    };
    ValueEdit valueEdit_;
    // A row's device became another one: the value shown is unread until
    // the poll thread has read the new device.
    void markDeviceChange(int row, const QString& before, const QString& after);
    // Marks the value fields whose value is older than the stale age (polling
    // paused, the PLC silent, the row not read since its device changed) and
    // unmarks those read afresh. Runs on a short timer.
    void RefreshStaleMarks();

    // Row value entry (src/grid/row_value_entry.cpp)
    void TD1Typing(QObject* Sender);
    void TD1Enter(QObject* Sender);
    void TD1Exit(QObject* Sender);
    void TD1Click(QObject* Sender);
    void TD1KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    // A corrected text is on its way into a value field: typing events of the
    // value fields do nothing meanwhile.
    bool FUpdatingEdit = false;

    // ---------------------------------------------------------------------
    // Subsystem 4: colours and announcements, outputs (src/output)
    // ---------------------------------------------------------------------
    // Recolours a named control; a non-zero OldColor makes it conditional.
    void ChangeFillColor(const QString& Btn, std::uint32_t NewColor, std::uint32_t OldColor);
    void RefreshHistoryMemo();
    void Switch1Click(QObject* Sender);
    void Switch9Click(QObject* Sender);
    // Route9..Route16: the visible face of Switch9..Switch16. A tap (or Space
    // in the row's device field) routes the row to the other PLC.
    void RouteButtonClick(QObject* Sender);
    // Shows each row's PLC on its route button ("1", or "2" in red) and lets
    // the buttons follow their switches; shown while PLC2 has a maker or a
    // row is routed to it.
    void RefreshRouteButtons();
    // PLC2 got a maker (connected or off-line) or lost it: the routing
    // switches (F12 and the route buttons) become usable or not.
    void EnableRowRouting(bool on);
    // The operator routed rows (F12, a route button or a switch): remembered
    // for the device sets, which keep PLC2's rows.
    void OperatorRouted();

    // Picking a bit, ENT and CR (bit and word output, undo).
    void ButtonClick(QObject* Sender);
    void BOKClick(QObject* Sender);
    void BCRClick(QObject* Sender);
    // Lets the picked bit go (it shows its state again); nothing is written.
    void releasePick();

    // The output history and the history pages.
    void OutDelClick(QObject* Sender);
    // Asks before the history is cleared (default No); clearing it also
    // takes the "in history" blue off the bits and value fields.
    bool confirmHistoryClear();
    void clearHistory();
    // Shows the page in view ("P3/10") while history mode is on.
    void RefreshPageMark();
    TextLabel* PageMark = nullptr;
    void Button1Click(QObject* Sender);
    void SW21Switch(QObject* Sender);
    void BPDClick(QObject* Sender);
    void BPUClick(QObject* Sender);
    void LBR3DblClick(QObject* Sender);
    void SINBClick(QObject* Sender);
    void INBitLDblClick(QObject* Sender);
    void Label11Click(QObject* Sender);
    // Every write the poll thread sent arrives here with its outcome: the one
    // place on the window thread that learns of writes. It appends the
    // journal line; a journal that cannot be written is said once (until a
    // line goes in again), and outputs go on.
    void recordWrite(const morvek::poll::WriteOutcome& outcome);
    // An output the PLC refused with an end code is no output in force: its
    // history line goes (CR must not undo what never landed) and the
    // operator is told.
    void WithdrawRefusedOutput(const morvek::poll::WriteOutcome& outcome);
    void appendJournal(const morvek::poll::WriteOutcome& outcome);
    // A write that did not land: its line goes (an undo's comes back), the
    // row shows the PLC's word again, and the operator is told why.
    void settleFailedWrite(const morvek::poll::WriteOutcome& outcome);
    // Hands a request the output machine made to its link.
    void sendRequest(const morvek::out::WriteRequest& request);
    // A write of the row is on its way (not yet answered).
    bool rowWriteQueued(int row) const;
    // The count of the row's link's taken writes (RowWritesTaken) its shown
    // output waits for: a read after that ends the output's preview.
    RowTable<std::uint32_t> RowAwaitedWrite{};
    // The row's value field shows a word output of the history (blue).
    RowTable<bool> RowWordInHistory{};
    // A change the outputs on their way must follow (RowChanged, PlcChanged,
    // StopKey): the output machine names the requests it takes back; those
    // no link has taken yet are taken out of the queue, with their entries
    // (an undo's stays), and the operator is told (`tell`: false while the
    // window closes).
    void cancelQueuedWrites(const morvek::out::Event& change, bool tell = true);
    // A row whose output did not land shows the PLC's word again, not the
    // output's preview, and loses the output's marks.
    void showUnlandedOutput(const morvek::poll::WriteOutcome& outcome);
    QString journalPath() const;
    // Writes FNames to the history file at once (atomically). Never overwrites
    // a history file that could not be read at start. Returns an empty text on
    // success or when nothing was written, else the reason.
    QString SaveHistoryFile();

    // Row navigation (src/output/row_navigation.cpp)
    void BUPClick(QObject* Sender);
    void BDNClick(QObject* Sender);
    void BLTClick(QObject* Sender);
    void BRTClick(QObject* Sender);
    void BUTClick(QObject* Sender);
    void BDTClick(QObject* Sender);
    void BSTClick(QObject* Sender);
    // Paints SelectedBit as selected (pink when off, yellow when on) and
    // gives ENT the focus; ReleaseBitButton paints it back to its state.
    void SelectBitButton();
    void ReleaseBitButton();

    // ---------------------------------------------------------------------
    // Subsystem 4: keyboard shortcuts (src/output)
    // ---------------------------------------------------------------------
    void FormKeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    // Exchanges the roles of PLC1 and PLC2 (button PLC12, key F6).
    void PLC12Click(QObject* Sender);
    // F7 goes to TDB0 when this is 0 (and sets it), back to the selected row's device field when 1.
    quint8 F7OnStartDevice = 0;

    // ---------------------------------------------------------------------
    // Subsystem 5: device-set files (src/input)
    // ---------------------------------------------------------------------
    // The file of a device set in the data folder (the name as given, ".txt" added).
    QString deviceSetPath(const QString& name) const;
    // Writes the current state as the file of DeviceSetName, atomically. A name
    // the name rule refuses, or a failed write, is reported in a message box and
    // leaves every file as it was; returns true only when the set was written.
    bool SaveDeviceSet();
    // Reads the file of DeviceSetName and applies it. A refused name or a file
    // that is missing, too short or not a device set applies nothing (a message
    // says why, except for a short file); returns true only when it was applied.
    bool LoadDeviceSet();
    // The file list ListView1.
    void AddFileListItem(const QString& name);
    void SwapFileListItems(int first, int second);
    void MoveFileListItemToTop();
    // Adds the valid device sets of the data folder that the list lacks, most
    // recently written first.
    void ListDeviceSetsInFolder();
    void BtnDeleteClick(QObject* Sender);
    void BtnRenameClick(QObject* Sender);
    // The file list's step of the move buttons (the preset step is attached beside it).
    void BtnUpClick(QObject* Sender);
    void BtnDownClick(QObject* Sender);
    void ListView1ItemClick(QObject* Sender);
    void ListView1KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void ListView1Enter(QObject* Sender);
    void ListView1Exit(QObject* Sender);
    void Edit1Enter(QObject* Sender);
    void Edit1Exit(QObject* Sender);
    void Edit1Change(QObject* Sender);
    void Edit1KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);

    // ---------------------------------------------------------------------
    // Subsystem 5: device-set panel modes (src/input)
    // ---------------------------------------------------------------------
    void DSETClick(QObject* Sender);
    void DOPENClick(QObject* Sender);
    void DSAVEClick(QObject* Sender);
    void BCANClick(QObject* Sender);
    void BtnAddClick(QObject* Sender);
    // True while BtnAddClick runs.
    bool AddBusy = false;

    // ---------------------------------------------------------------------
    // Subsystem 5: connection fields, on-screen keypad, presets (src/input)
    // ---------------------------------------------------------------------
    // Connection fields TIP, TP, TIP2, TP2, NODE and SCANTIME.
    void TIPTyping(QObject* Sender);  // TIP and TIP2
    void TPTyping(QObject* Sender);
    void TP2Typing(QObject* Sender);
    void NODETyping(QObject* Sender);
    void SCANTIMETyping(QObject* Sender);
    void TIPKeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void TPKeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void TIP2KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void TP2KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void NODEKeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void TIP2Click(QObject* Sender);
    void TP2Click(QObject* Sender);
    void TIPEnter(QObject* Sender);
    void TPEnter(QObject* Sender);
    void TIP2Enter(QObject* Sender);
    void TP2Enter(QObject* Sender);
    void NODEEnter(QObject* Sender);
    void SCANTIMEEnter(QObject* Sender);
    void TIPExit(QObject* Sender);
    void TPExit(QObject* Sender);
    void TIP2Exit(QObject* Sender);
    void TP2Exit(QObject* Sender);
    void NODEExit(QObject* Sender);
    void SCANTIMEExit(QObject* Sender);
    // An address or port of a selected PLC changed: the selection is dropped.
    void DropPlc1Selection();
    void DropPlc2Selection();
    // Texts the address and port fields held when they got the focus.
    QString TipTextOnEnter, TpTextOnEnter, Tip2TextOnEnter, Tp2TextOnEnter;
    // The PLC2 band under Panel18: the display steps aside while a PLC2
    // control has the focus; Plc2Mark shows PLC2's chosen maker colour.
    void Plc2BandFocusChanged(QWidget* now);
    void RefreshPlc2Mark();
    bool isPlc2BandControl(const QWidget* widget) const;
    void buildPlc2Band();
    StyledButton* Plc2Mark = nullptr;
    bool panel18SteppedAside_ = false;

    // On-screen keypad KEYP.
    void BtnXClick(QObject* Sender);  // digits, A..F, X, Y, W, 00, 000
    void BtnHFClick(QObject* Sender);
    void BtnPDClick(QObject* Sender);
    void BBSClick(QObject* Sender);
    void BENTClick(QObject* Sender);
    void BtnUClick(QObject* Sender);
    void BtnDNClick(QObject* Sender);
    void BtnLClick(QObject* Sender);
    void BtnRClick(QObject* Sender);
    void BtnCLRClick(QObject* Sender);
    // Colours the keypad: pale blue in the panel modes, orange otherwise.
    void PaintKeypad();
    // Places the keypad over the grid where it covers neither the field
    // being typed nor ENT, STOP and CR.
    void PlaceKeypad();
    // The field entered last, until the keypad's first key into it: that
    // key replaces its text.
    QPointer<StyledEdit> KeypadFreshField;

    // Presets DTB1..DTB10 and their keys BOP1..BOP10.
    void RefreshPresetButtons();
    void BOP1Click(QObject* Sender);
    void DTB1Enter(QObject* Sender);
    void DTB1Exit(QObject* Sender);
    void DTB1KeyDown(QObject* Sender, quint16& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void DTB1Typing(QObject* Sender);
    // The move buttons' preset step: the focused preset changes places with
    // its neighbour above (-1) or below (+1).
    void MoveFocusedPreset(int step);
    int SelectedPresetIndex = 0;

    // ---------------------------------------------------------------------
    // Row trends (src/trend)
    // ---------------------------------------------------------------------
    // Opens the row's trend window, or brings it up when it is open.
    void OpenTrendWindow(int row);
    TrendWindow* trendWindowOf(int row) const;
    morvek::trend::TrendRecorder& trendRecorder() { return *trendRecorder_; }
    // The device (and PLC) the row shows, which its trend is a trend of.
    morvek::trend::TrendSource trendSourceOf(int row);
    // The row is being polled: its trend runs on to the present.
    bool trendRowLive(int row);
    // Starts the row's trend anew when its device changed; a trend without a
    // value yet starts from the value last read.
    void syncTrend(int row);
    void recordTrendValue(int row, int value, morvek::trend::TimePoint readAt);
    // The value a trend plots for the row's word in the row's format; none when it is no number.
    // `next`: the next word of a two-word value, when not the one last shown.
    std::optional<double> trendNumberOf(int row, int word, std::optional<std::uint16_t> next = std::nullopt);
    // The one place a write the panel sends is recorded in the row's trend.
    // `oldNext`/`newNext`: a two-word write's next word before and after.
    void recordTrendWrite(int row, int oldValue, int newValue, std::optional<std::uint16_t> oldNext = std::nullopt,
                          std::optional<std::uint16_t> newNext = std::nullopt);

    // ---------------------------------------------------------------------
    // Controls
    // ---------------------------------------------------------------------
    // Top band
    StyledEdit* TIP = nullptr;
    StyledEdit* TP = nullptr;
    StyledEdit* NODE = nullptr;
    StyledButton* BM = nullptr;
    StyledButton* BO = nullptr;
    StyledButton* BK = nullptr;
    StyledButton* PLC12 = nullptr;
    OnOffSwitch* TCP1 = nullptr;
    StyledEdit* TDB0 = nullptr;
    TextLabel* Label11 = nullptr;
    StyledButton* Button1 = nullptr;
    StyledButton* DOPEN = nullptr;
    StyledButton* DSAVE = nullptr;
    StyledButton* DSET = nullptr;
    // Grid (index 1..16)
    RowTable<TextLabel*> Lab{};
    RowTable<StyledPanel*> Panel{};
    RowTable<StyledEdit*> TD{};
    RowTable<StyledEdit*> TDB{};
    std::array<RowTable<StyledButton*>, RowCount + 1> BitButton{};  // [row][bit]
    RowTable<OnOffSwitch*> RowSwitch{};                              // Switch9..Switch16
    RowTable<StyledButton*> RouteButton{};                           // Route9..Route16
    StyledButton* BXY = nullptr;
    StyledButton* FCH15 = nullptr;
    // Right column
    QPlainTextEdit* Memo1 = nullptr;
    OnOffSwitch* SKBON = nullptr;
    OnOffSwitch* Switch3 = nullptr;
    OnOffSwitch* SW21 = nullptr;
    OnOffSwitch* Switch1 = nullptr;
    StyledButton* BPU = nullptr;
    StyledButton* BUT = nullptr;
    TextLabel* LBR3 = nullptr;
    StyledButton* BDT = nullptr;
    StyledButton* BPD = nullptr;
    // Bottom band
    StyledPanel* PTIP2 = nullptr;
    StyledEdit* TIP2 = nullptr;
    StyledEdit* TP2 = nullptr;
    StyledButton* BM2 = nullptr;
    StyledButton* BO2 = nullptr;
    StyledButton* BK2 = nullptr;
    OnOffSwitch* TCP2 = nullptr;
    StyledButton* BUP = nullptr;
    StyledButton* BDN = nullptr;
    StyledButton* BLT = nullptr;
    StyledButton* BRT = nullptr;
    StyledButton* BOK = nullptr;
    StyledButton* BST = nullptr;
    StyledButton* BCR = nullptr;
    TextLabel* INbit = nullptr;
    TextLabel* OUTbit = nullptr;
    OnOffSwitch* SINB = nullptr;
    StyledPanel* Panel18 = nullptr;
    TextLabel* INBitL = nullptr;
    // Settings panel
    StyledPanel* DSETP = nullptr;
    std::array<StyledEdit*, 11> DTB{};  // 1..10
    StyledEdit* SCANTIME = nullptr;
    StyledEdit* Edit1 = nullptr;
    QListWidget* ListView1 = nullptr;
    // Keypad
    StyledPanel* KEYP = nullptr;
    std::array<StyledButton*, 11> BOP{};  // 1..10

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Handlers {
        std::function<void(QObject*)> click, enter, exit, doubleClick;
        KeyDownHandler keyDown;
    };

    void buildControls();
    // Attach every handler to its controls, one subsystem each.
    void wireHandlers();
    void wireGridHandlers();
    void wireGridRefreshHandlers();
    void wireCommHandlers();
    void wireOutputHandlers();
    void wireEntryHandlers();
    void wireNavigationHandlers();
    void wireInputHandlers();
    void wireDeviceSetHandlers();
    void wireShortcutHandlers();
    void wireTrendHandlers();
    // Device sets and panel modes: the list's selected index (-1 = none), the
    // file read ahead of applying it, and the steps shared by the modes.
    int selectedFileListIndex() const;
    std::optional<morvek::deviceset::LoadedSet> readDeviceSet(const QString& name);
    void applyDeviceSet(const morvek::deviceset::LoadedSet& set);
    void paintModeColours(bool modeOn);
    void rememberMakers();
    void reconnectMakers();
    void dropMakers();
    void unswitchRows9To16(bool disableChecked, bool disableAll);
    void saveRowsIntoCurrentPage();
    bool anyDeviceToSave();
    void reconnectInExchangedRoles();
    // The PLC switch's reconnection as one step: both PLCs take the exchanged
    // roles, or both return to their own (PLC2 dropped if it cannot be
    // reconnected there). True when the roles were exchanged.
    bool exchangeRoles();
    // Focus-gain and focus-loss steps shared by the address and port fields.
    void connectionFieldEnter(StyledEdit* field, QString* textOnEnter, MonitorState::Flag& editing);
    void plc1FieldExit(StyledEdit* field, const QString& textOnEnter, MonitorState::Flag& editing);
    void plc2FieldExit(StyledEdit* field, const QString& textOnEnter, MonitorState::Flag& editing);
    void portTyping(StyledEdit* field);
    // Stops the poll thread, if one runs, and waits for its end.
    void stopPollThread();
    void registerControl(QWidget* control, const QString& name);
    [[noreturn]] static void missingControl(const QString& name);
    bool routeKeyPress(QObject* watched, class QKeyEvent* event);
    void runFocusStep(QObject* control, bool gained);
    // The control whose enter step ran last and whose exit step has not.
    QPointer<QObject> focusOwner_;
    // The key press last routed at a control and left to it, until its release: should the
    // control pass it on to its parents, the window does not route it a second time.
    const QEvent* keyLeftToControl_ = nullptr;
    // The text field entered last and its text then: Esc in a field being
    // edited puts that text back and ends the edit, and does nothing else.
    QPointer<StyledEdit> editEntered_;
    QString editTextOnEnter_;
    bool abandonEdit(QObject* watched);
    void pause(std::chrono::milliseconds duration);
    // The maker buttons' one procedure, for PLC1's and PLC2's buttons alike;
    // the role says what differs (src/comm/connect_plc.cpp).
    struct MakerRole;
    MakerRole makerRole(int plc);
    MonitorState::Flag& makerFlag(int plc, morvek::comm::Maker maker);
    void makerButtonClick(morvek::comm::Maker maker, QObject* Sender);
    void transportSwitchClick(int plc);
    void reportConnectFault(const MakerRole& role, morvek::comm::Maker maker, bool tcp,
                            const morvek::comm::ConnectFault& fault);
    void chooseOffline(const MakerRole& role, morvek::comm::Maker maker, bool showPages);
    void disconnectMaker(const MakerRole& role, morvek::comm::Maker pressed);
    // The PLC's maker flags off, its buttons grey, its clients gone: the step every drop of a PLC shares.
    void releaseLink(const MakerRole& role);
    // PLC1's connection is lost while PLC2 polls on: PLC1 alone is dropped, the grid stays.
    void dropLostPlc1();
    void showRowsOfMaker(morvek::comm::Maker maker);
    PageTable<QString>* pageSetOf(morvek::comm::Maker maker);
    std::array<std::optional<morvek::comm::ConnectFault>, 3> lastConnectFault_{};

    std::unique_ptr<MonitorState> state_;
    std::unique_ptr<Dialogs> ownDialogs_;
    std::unique_ptr<Speech> ownSpeech_;
    Dialogs* dialogs_ = nullptr;
    Speech* speech_ = nullptr;
    QString dataDir_;
    ConnectTimings connectTimings_;
    morvek::poll::PollTimings pollTimings_;
    morvek::files::SaveSteps saveSteps_;
    std::chrono::milliseconds staleAfter_;
    // The window's layout is drawn at this scale of its design size (the
    // screen's work area, or the whole screen); places given in design
    // pixels go through designRect().
    double layoutScale_ = 1.0;
    QPoint layoutOrigin_;
    void applyLayoutScale(double scale, QPoint origin);

public:
    // A place given in design pixels, as it lies in the window now.
    QRect designRect(const QRect& design) const;
    double layoutScale() const { return layoutScale_; }
    // Fits the window into `area`: with `fullScreen` it fills the area without
    // a frame, the layout scaled to it and centred; otherwise the window and
    // its `frame` fit inside the area, the layout scaled down when the area
    // is smaller than the design size (never up), and the window is moved
    // into the area when it lies outside it.
    void fitInto(const QRect& area, const QMargins& frame, bool fullScreen);
    // The same for the window's screen: its whole area, or its work area.
    void fitToScreen(bool fullScreen);

private:
    void startStaleMarks();
    // Shows the monitor-only mode: the window's title and mark, the output
    // controls off.
    void showMonitorOnlyMode();
    TextLabel* MonitorOnlyMark = nullptr;

    QHash<QString, QWidget*> controlsByName_;  // lower-cased name -> control
    QStringList controlNames_;
    QHash<QObject*, Handlers> handlers_;
    KeyDownHandler formKeyDown_;
    QString dataFolderNotice_;  // where the files are, when the per-user folder was just made
    // The data folder taken for this panel (none while it only watches).
    std::unique_ptr<morvek::files::DataFolderLock> dataFolderLock_;
    bool dataFolderRefused_ = false;
    void takeDataFolder();
    QStringList readStartupFile(const QString& path, bool& heldBack, QStringList& problems);
    bool settingsFileHeldBack_ = false;
    bool historyFileHeldBack_ = false;
    // Outputs: an Enter injected by ENT is on its way; an ENT it runs injects no other.
    bool enterFromEntPending_ = false;
    // The history as its file holds it: each line followed by " @" and the
    // PLC it was written to, when known ("P1;D100:5 @192.168.0.10:5000/TCP/Mitsubishi").
    QStringList historyFileLines() const;
    // The history's lines follow the entry `entryId` (0: all of them).
    void syncHistoryLines(std::uint64_t entryId);
    // The history file as last written, so an unchanged history is not written again.
    std::optional<QStringList> savedHistory_;
    bool historySaveQueued_ = false;
    bool memoRefreshQueued_ = false;
    // Row device fields whose text names a range or a bit ("D100-4", "W10.A"):
    // ENT gives them the Enter that resolves them. Kept as each text changes,
    // so ENT need not read sixteen fields before its write goes out.
    std::uint32_t unresolvedDeviceFields_ = 0;
    bool historySaveErrorShown_ = false;
    std::unique_ptr<morvek::files::WriteJournal> journal_;
    bool journalErrorShown_ = false;
    void injectEnterFromEnt(QWidget* field);
    void queueHistorySave();
    void saveHistoryNow();
    void pageKey(bool down);
    void switchRowsBackToPlc1();

    std::unique_ptr<morvek::trend::TrendRecorder> trendRecorder_;
    QHash<int, QPointer<QWidget>> trendWindows_;  // by row

    bool shown_ = false;
    bool closed_ = false;
    bool shutdownFilesSaved_ = false;
    QStringList shutdownWriteErrors_;
};
