// ENT: turns the pick into the row's new word, keeps the output history, and
// hands the write to the poll thread. A bit output travels as "set or clear
// this bit": the poll thread applies it to the word as the PLC holds it at
// the moment of the write. A word output travels as the word.

#include <QPlainTextEdit>
#include <utility>

#include "app/convert.h"
#include "comm/device_kinds.h"
#include "comm/mc_frame.h"
#include "comm/poll_thread.h"
#include "grid/state_makers.h"
#include "grid/value_format.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using morvek::grid::FormatValue;
using morvek::grid::Maker;
using C = MonitorState;

QString panelName(int row) { return QStringLiteral("Panel%1").arg(row); }

// What the write of this ENT does to the PLC's word.
struct WriteIntent {
    int row = 0;
    int bit = 0;       // 1..16 for a bit output, 0 for a word
    bool on = false;   // set (true) or clear the bit
    bool undo = false; // CR's undo of an output in the history
    // The word an undo restores, as its history line holds it. It is written
    // as it is, never read back from the row: a read the poll thread hands
    // over meanwhile replaces the row's value.
    std::optional<int> word;
    // A bit output's line and preview, shown once its write is on its way.
    QString line;
    std::optional<int> preview;
    // An undo of a two-word output: the next word it restores beside `word`.
    std::optional<std::uint16_t> word2 = std::nullopt;
};

// A value that no word holds is never written: polling resumes on the row,
// so the PLC's own value replaces it, and the event ends with the
// conversion error.
[[noreturn]] void refuseValue(MonitorState& s, int row, const QString& text) {
    if (s.OfflineMode == 0 && row >= 1 && row <= RowCount) s.Monitoring = 1;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int wordOfRow(MonitorState& s, int row) {
    const QString text = RowValueOf(s, row);
    const auto value = ParseWord(text);
    if (!value) refuseValue(s, row, text);
    return *value;
}

// Rows 1..8 always belong to the first PLC; rows 9..16 follow their switch.
Maker makerOfRow(const MonitorState& s, int row) {
    const bool onPlc2 = row >= 9 && row <= RowCount && s.RowOnPlc2[row] == 1;
    return onPlc2 ? morvek::grid::Plc2Maker(s) : morvek::grid::Plc1Maker(s);
}

// The device as the frames of the row's maker address it.
std::optional<morvek::out::DeviceRef> DeviceRefOf(Maker maker, const QString& device) {
    using Family = morvek::out::DeviceRef::Family;
    const std::string text = device.toStdString();
    if (maker == Maker::Mitsubishi || maker == Maker::Keyence) {
        const auto mc = morvek::comm::parseMcDevice(
            maker == Maker::Mitsubishi ? morvek::comm::McMaker::Mitsubishi : morvek::comm::McMaker::Keyence, text);
        if (!mc) return std::nullopt;
        return morvek::out::DeviceRef{Family::Mc, mc->code, mc->number};
    }
    if (maker == Maker::Omron) {
        const auto word = morvek::comm::parseFinsWord(text);
        if (!word) return std::nullopt;
        return morvek::out::DeviceRef{Family::Fins, word->area, word->address};
    }
    return std::nullopt;
}

// A0..A447 belong to the PLC: it refuses a write there, so the panel never
// sends one.
bool IsReadOnlyOmronWord(const QString& device) {
    const auto word = morvek::comm::parseFinsWord(device.toStdString());
    return word && morvek::comm::isFinsReadOnlyWord(*word);
}

const QString kReadOnlyAuxiliaryArea =
    QStringLiteral("A0～A447 は PLC 専用の読み出し専用エリアです。書き込みできません。");

}  // namespace

// Whether ENT can write the row now: its own PLC has a maker, the device
// text is one that PLC's frames address (MC: a letter and a number; Omron: a
// channel number alone), and the value shown belongs to that device.
bool TForm2::RowCanBeWritten(int row) {
    MonitorState& s = State();
    if (row < 1 || row > RowCount || s.OfflineMode != 0 || s.RowValueUnread[row] == 1) return false;
    const QString device = RowDeviceOf(s, row);
    switch (makerOfRow(s, row)) {
    case Maker::Mitsubishi:
    case Maker::Keyence: return device.size() >= 2;
    case Maker::Omron: return !device.isEmpty() && !IsReadOnlyOmronWord(device);
    default: return false;
    }
}

// An output the operator asked for that ENT cannot make is never dropped
// without a word: the row's PLC is not connected, or the row's new device
// has not been read yet (its value shown is the old device's).
void TForm2::ExplainUnwritableRow(int row) {
    MonitorState& s = State();
    if (row < 1 || row > RowCount || s.OfflineMode != 0) return;
    if (makerOfRow(s, row) == Maker::None) {
        dialogs().showMessage(s.RowOnPlc2[row] == 1 ? QStringLiteral("PLC2を接続してください")
                                                    : QStringLiteral("PLC1 に接続してください。"));
    } else if (s.RowValueUnread[row] == 1) {
        dialogs().showMessage(QStringLiteral("デバイスの値を読み込み中です。読み込み後にもう一度出力してください。"));
    } else if (makerOfRow(s, row) == Maker::Omron && IsReadOnlyOmronWord(RowDeviceOf(s, row))) {
        dialogs().showMessage(kReadOnlyAuxiliaryArea);
    }
}

namespace {

const QString kNoDeviceToPoll = QStringLiteral("デバイスが入力されていません。先頭デバイスか行のデバイスを入力してください。");
const QString kPreviousOutputOnItsWay =
    QStringLiteral("前の出力を PLC へ送信中です。送信が終わってからもう一度出力してください。");

void showRowValue(TForm2& form, int row, int value) {
    form.TD[row]->setText(QString::number(value));
    SetRowValue(form.State(), row, QString::number(value));
}

void moveRowHighlight(TForm2& form, int row) {
    MonitorState& s = form.State();
    form.ChangeFillColor(panelName(s.PrevSelectedRow), C::ColorOrange, 0);
    form.ChangeFillColor(panelName(row), C::ColorBlack, 0);
    s.PrevSelectedRow = row;
}

// The bit output of the selected bit: the preview of the new word in the
// row's value field and the bit line of the history.
std::optional<WriteIntent> outputSelectedBit(TForm2& form) {
    MonitorState& s = form.State();
    const auto picked = ParseBitButtonName(s.SelectedBit);
    if (!picked) return std::nullopt;
    const int r = picked->row;
    const int b = static_cast<int>(picked->number);
    s.SelectedRow = r;
    // A row that ENT cannot write (its PLC not connected, the value shown
    // not yet its device's) gets neither a preview nor a history line: the
    // history holds only outputs that are made.
    if (!form.RowCanBeWritten(r)) return std::nullopt;
    const int value = wordOfRow(s, r);
    s.SelectedRowValue = value;
    if (s.SelectedBitColour.isEmpty()) {
        const auto* button = form.find<StyledButton>(s.SelectedBit);
        const std::uint32_t fill = button ? button->fill() : 0;
        if (fill == C::ColorPink) s.SelectedBitColour = QStringLiteral("RD");
        else if (fill == C::ColorYellow) s.SelectedBitColour = QStringLiteral("YE");
    }
    const bool switchOn = s.SelectedBitColour == QStringLiteral("RD");
    const bool switchOff = s.SelectedBitColour == QStringLiteral("YE");
    if (!switchOn && !switchOff) return std::nullopt;

    const int weight = BitWeight(b);
    const QString line = BitLine(RowOnSecondPlc(s, r), RowDeviceOf(s, r), b, switchOff);
    s.HistoryLine = line;
    // A row whose earlier output still waits for its read-back shows that
    // output's word: the preview waits for the PLC's.
    std::optional<int> preview;
    if (s.RowValuePending[r] == 0) preview = switchOn ? value | weight : value & ~weight;
    return WriteIntent{r, b, switchOn, false, std::nullopt, line, preview};
}

// What the operator sees of a bit output, once its write is on its way.
// Every bit output puts its own line first, switching on as switching off
// ("P1;D100:!5"): CR takes back the newest output, whichever way it went, and
// an earlier output of the same bit keeps its own line.
// The pick's button is drawn as switched (`pickedName`, empty: none) with
// the preview, once the handler has returned.
void showBitOutput(TForm2& form, const WriteIntent& intent, const QString& pickedName) {
    MonitorState& s = form.State();
    form.FNames.prepend(intent.line);
    // The row is the preview's at once, for the link and the read-back.
    const int row = intent.row;
    const std::optional<int> preview = intent.preview;
    if (preview) {
        SetRowValue(s, row, QString::number(*preview));
        s.RowValuePending[row] = 1;
    }
    form.queue([&form, row, preview, on = intent.on, pickedName] {
        if (preview) {
            const QString text = QString::number(*preview);
            if (RowValueOf(form.State(), row) == text) form.TD[row]->setText(text);
        }
        if (pickedName.isEmpty()) return;
        if (on) form.ChangeFillColor(pickedName, C::ColorBlue, C::ColorPink);
        else form.ChangeFillColor(pickedName, OffColour(row), C::ColorYellow);
        form.OUTbit->clear();
    });
}

enum class UndoOutcome { None, Done, Waiting };

// The undo CR asked for: a bit switched off or a word restored. It is made
// at once, also while the row's last output still waits for its read-back:
// a bit undo travels as "clear this bit", applied to the word the PLC holds
// when it is written, and a word undo as the whole old word, so neither
// depends on the value shown. Only a row whose new device has not been
// read yet keeps the undo for the next ENT.
UndoOutcome undoOutput(TForm2& form, const QString& matchedLine, std::optional<WriteIntent>& intent) {
    MonitorState& s = form.State();
    const bool undoBit = !s.UndoBit.isEmpty();
    const auto tag = ParseRowTag(undoBit ? s.UndoBit : s.UndoWord);
    if (!tag) return UndoOutcome::None;
    const int row = tag->row;
    s.SelectedRow = row;
    if (s.RowValueUnread[row] == 1) {
        s.Monitoring = 1;
        return UndoOutcome::Waiting;
    }
    const QString valueText = RowValueOf(s, row);
    const auto value = ParseWord(valueText);
    if (!value) {
        // The history line stays; CR can try again once the row shows a word.
        s.UndoBit.clear();
        s.UndoWord.clear();
        refuseValue(s, row, valueText);
    }
    s.SelectedRowValue = *value;
    const bool onPlc2 = RowOnSecondPlc(s, row);
    const QString device = RowDeviceOf(s, row);
    // The line CR matched goes, whatever its spelling ("P1;D100:05").
    // HistoryLine is then the line taken away, which comes back should the undo not land.
    auto removeLine = [&] {
        if (!matchedLine.isEmpty() && form.FNames.removeOne(matchedLine)) s.HistoryLine = matchedLine;
        else form.FNames.removeOne(s.HistoryLine);
    };

    if (undoBit) {
        const int bit = static_cast<int>(tag->number);
        if (bit < 1 || bit > RowCount) return UndoOutcome::None;
        // A bit the output switched off is switched on again.
        const auto entry = ParseHistoryLine(matchedLine);
        const bool setAgain = entry && entry->switchedOff;
        s.HistoryLine = BitLine(onPlc2, device, bit, setAgain);
        showRowValue(form, row, setAgain ? *value | BitWeight(bit) : *value & ~BitWeight(bit));
        s.RowValuePending[row] = 1;
        moveRowHighlight(form, row);
        removeLine();
        intent = WriteIntent{row, bit, setAgain, true, std::nullopt, {}, std::nullopt};
    } else {
        const auto old = tag->number <= kMaxWord ? std::optional<int>(static_cast<int>(tag->number)) : std::nullopt;
        if (!old) return UndoOutcome::None;
        // A two-word line restores both words.
        const auto entry = ParseHistoryLine(matchedLine);
        const bool pair = entry && entry->twoWords && entry->oldValue == *old;
        if (pair) {
            const auto second = static_cast<std::uint16_t>(entry->oldValue2);
            s.HistoryLine = PairLine(onPlc2, device, *old, second);
            form.TD[row]->setText(FormatValue(s.RowFormat[row], static_cast<std::uint16_t>(*old), second));
            SetRowValue(s, row, QString::number(*old));
        } else {
            s.HistoryLine = WordLine(onPlc2, device, *old);
            showRowValue(form, row, *old);
        }
        moveRowHighlight(form, row);
        s.RowWordInHistory[row] = 0;
        removeLine();
        intent = WriteIntent{row, 0, false, true, *old, {}, std::nullopt};
        if (pair) intent->word2 = static_cast<std::uint16_t>(entry->oldValue2);
    }
    return UndoOutcome::Done;
}

// The write request of the selected row, fixed now, queued for the row's
// link before anything else is shown. True when a request was queued.
bool composeWrite(TForm2& form, const std::optional<WriteIntent>& intent) {
    MonitorState& s = form.State();
    const int row = s.SelectedRow;
    if (row < 1 || row > RowCount || s.MonitorOnly == 1) return false;
    // The value shown belongs to the row's old device: nothing is written
    // until the new device has been read.
    if (s.RowValueUnread[row] == 1) {
        if (s.SelectedBit.isEmpty()) s.OutputArmed = 0;
        return false;
    }
    const QString device = RowDeviceOf(s, row);
    const QString valueText = RowValueOf(s, row);
    // A pick output by this ENT is armed by itself (the arrow keys pick with no tap).
    const bool armed = s.OutputArmed == 1 || (intent && intent->row == row) ||
                       (!device.isEmpty() && !valueText.isEmpty() && s.RowPicked[row] == 1);
    // The row's own PLC decides what a writable device is, never the other's.
    if (!armed || !form.RowCanBeWritten(row)) return false;

    const bool ofThisRow = intent && intent->row == row;
    // A write exists only with the history line this ENT made for it (an
    // undo: the line it took away): a field entered and left as it was, an
    // arrow key or a page key arms nothing that could be written.
    if (s.HistoryLine.isEmpty()) {
        if (s.SelectedBit.isEmpty()) s.OutputArmed = 0;
        return false;
    }
    const int value = ofThisRow && intent->word ? *intent->word : wordOfRow(s, row);
    const Maker maker = makerOfRow(s, row);
    const auto device_ = DeviceRefOf(maker, device);
    if (!device_) return false;  // no frame writes this text
    const bool bitOutput = ofThisRow && intent->bit != 0;
    const int plc = s.linkOfRow(row);
    const morvek::comm::LinkIdentity link = s.link(plc).identity();

    // The request is fixed now: device, PLC and word; nothing about the row
    // is looked at again on its way.
    morvek::out::WriteRequest request;
    request.id = form.nextWriteId();
    request.plc = plc;
    request.link = morvek::out::LinkId{link.host.toStdString(), link.port, link.tcp, maker};
    request.row = row;
    request.deviceText = device.toStdString();
    request.device = *device_;
    request.bit = bitOutput ? intent->bit : 0;
    request.on = bitOutput && intent->on;
    request.word = static_cast<std::uint16_t>(value);
    // A 32-bit or float value: the next word goes with it, in the same request.
    const std::optional<std::uint16_t> entered = std::exchange(s.RowEnteredNextWord[row], std::nullopt);
    if (!bitOutput) {
        const std::optional<std::uint16_t> second = ofThisRow && intent->undo ? intent->word2 : entered;
        if (second) {
            request.twoWords = true;
            request.word2 = *second;
            request.shownBefore2 = s.RowNextWord[row];
        }
    }
    if (bitOutput) request.shownBefore = static_cast<std::uint16_t>(s.SelectedRowValue.load());
    else request.shownBefore = static_cast<std::uint16_t>(s.RowLastValue[row].load());
    request.origin = ofThisRow && intent->undo ? morvek::out::Origin::Undo
                     : bitOutput                ? morvek::out::Origin::Bit
                                                : morvek::out::Origin::Word;
    if (s.SelectedBit.isEmpty()) s.OutputArmed = 0;
    // The row's output waits for a read made after its link takes this write.
    s.RowAwaitedWrite[row] = s.RowWritesTaken[row] + 1;
    const bool consumesPick = request.origin == morvek::out::Origin::Bit;
    s.Writes.push(request);
    // Polling (paused by the tap that picked the bit or entered the field)
    // resumes before the link is woken: a paused link sends nothing.
    if (s.OfflineMode == 0) s.Monitoring = 1;
    if (s.PollThread) s.PollThread->wakeForWrite(plc);
    // The link has the write; what the operator sees of it follows.
    form.noteQueuedWrite(request, s.HistoryLine);
    // The pick is spent: another Enter or ENT outputs nothing more until
    // the operator picks again. The bit shows what it is switched to.
    if (consumesPick) {
        showBitOutput(form, *intent, s.SelectedBit);
        s.SelectedBit.clear();
        s.PrevSelectedBit.clear();
        s.SelectedBitColour.clear();
        s.PrevBitColour.clear();
        s.SelectedBitColumn = 0;
        s.RowPicked[row] = 0;
        s.OutputArmed = 0;
    }
    return true;
}

}  // namespace

void TForm2::injectEnterFromEnt(QWidget* field) {
    // An ENT run by the Enter that an ENT injected never injects another:
    // fields that cannot be resolved would otherwise bounce Enter for ever.
    if (enterFromEntPending_) return;
    field->setFocus();
    enterFromEntPending_ = true;
    injectKey(vk::Return);
    // Posted after the key, so it runs once the key's whole route is done.
    queue([this] { enterFromEntPending_ = false; });
}

void TForm2::BOKClick(QObject*) {
    MonitorState& s = State();
    // The line of this ENT's output is set by whichever part makes it (Enter
    // in a value field just before this ENT, the pick, CR's undo) and lives
    // no longer than this ENT: no later ENT can write on it.
    struct LineOfThisEnt {
        MonitorState& s;
        ~LineOfThisEnt() { s.HistoryLine.clear(); }
    } lineOfThisEnt{s};
    if (s.SetupMode == 1) return;

    // Device fields still to be resolved get the Enter that resolves them.
    const bool firstEmpty = RowDeviceOf(s, 1).isEmpty();
    const bool lastEmpty = RowDeviceOf(s, RowCount).isEmpty();
    // Polling goes on as long as any row has a device to read (rows routed to
    // a PLC with no device of their own, say, leave the last row empty).
    bool anyRow = false;
    for (int n = 1; n <= RowCount && !anyRow; ++n) anyRow = !RowDeviceOf(s, n).isEmpty();
    if (s.OpenMode == 0 && !anyRow) {
        // With no start device either, nothing can be polled: the operator is told what is missing.
        if (TDB0->text().isEmpty() && s.EditingTDB0 == 0) {
            if (s.plc1HasMaker()) dialogs().showMessage(kNoDeviceToPoll);
            return;
        }
        injectEnterFromEnt(TDB0);
        return;
    }
    if (!firstEmpty && !lastEmpty && unresolvedDeviceFields_ != 0) {
        for (int n = 1; n <= RowCount; ++n) {
            if ((unresolvedDeviceFields_ & (1U << n)) == 0) continue;
            injectEnterFromEnt(TDB[n]);
            return;
        }
    }
    if (s.EditingTDB0 == 1) {
        injectEnterFromEnt(TDB0);
        return;
    }

    s.SelectedRowValue = 0;
    s.ArrowOnDeviceField = 0;
    s.ArrowOnValueField = 0;
    if (!s.plc1HasMaker()) {
        // PLC1 lost while PLC2 goes on: ENT still resumes PLC2's rows, and an
        // output waits for PLC1 with the operator told so.
        if (linkPolled(2) && anyRow) {
            if (s.MonitorOnly == 0 && (s.OutputArmed == 1 || !s.SelectedBit.isEmpty()))
                dialogs().showMessage(kNoOutputWithoutPlc1);
            s.Monitoring = 1;
        }
        return;
    }
    // Watching only: ENT resumes polling and outputs nothing.
    if (s.MonitorOnly == 1) {
        if (anyRow && s.OfflineMode == 0) s.Monitoring = 1;
        return;
    }
    if (s.OutputArmed == 0 && s.SelectedBit.isEmpty()) {
        if (anyRow) s.Monitoring = 1;
        return;
    }

    // CR takes back an output only once it has landed: until then the word
    // it replaced is not known.
    if ((!s.UndoBit.isEmpty() || !s.UndoWord.isEmpty()) && s.OfflineMode == 0) {
        const auto undoTag = ParseRowTag(!s.UndoBit.isEmpty() ? s.UndoBit : s.UndoWord);
        if (undoTag && rowWriteQueued(undoTag->row)) {
            s.UndoBit.clear();
            s.UndoWord.clear();
            undoHistoryLine_.clear();
            if (s.SelectedBit.isEmpty()) s.OutputArmed = 0;
            // Polling goes on, or the waiting write would never go out.
            s.Monitoring = 1;
            dialogs().showMessage(kPreviousOutputOnItsWay);
            return;
        }
    }

    std::optional<WriteIntent> intent;
    if (!s.SelectedBit.isEmpty() && s.OfflineMode == 0) {
        intent = outputSelectedBit(*this);
        if (!intent) ExplainUnwritableRow(s.SelectedRow);
    }

    if (!s.UndoBit.isEmpty() || !s.UndoWord.isEmpty()) {
        const UndoOutcome undo = undoOutput(*this, undoHistoryLine_, intent);
        if (undo == UndoOutcome::Waiting) {
            // The undo is kept for the next ENT once the row's new device is read.
            RefreshHistoryMemo();
            ExplainUnwritableRow(s.SelectedRow);
            return;
        }
        s.UndoBit.clear();
        s.UndoWord.clear();
        undoHistoryLine_.clear();
    }

    // A word typed into the selected row's value field and confirmed by ENT
    // instead of Enter is entered as Enter enters it: recorded, so CR can
    // take it back, before it is written.
    // A text that is no word raises here and nothing is written; it stays to
    // be entered, as after Enter.
    const int typedRow = s.TypedValueRow;
    if (!intent && typedRow >= 1 && typedRow <= RowCount && typedRow == s.SelectedRow) {
        const QString typed = TD[typedRow]->text();
        if (!typed.isEmpty() && typed != s.TdTextOnEnter) RecordWordEntry(typedRow);
    }
    s.TypedValueRow = 0;

    // The write is on its way before the memo is filled: a long history
    // never holds an output back. The memo follows the history also when
    // the write is refused.
    struct MemoAfterWrite {
        TForm2& form;
        ~MemoAfterWrite() { form.RefreshHistoryMemo(); }
    } memoAfterWrite{*this};
    const bool queued = composeWrite(*this, intent);
    // An undo that could not be queued leaves the output it was to take back in force.
    if (!queued && intent && intent->undo && !s.HistoryLine.isEmpty() && !FNames.contains(s.HistoryLine))
        FNames.prepend(s.HistoryLine);
    // A word output's line and mark follow its write.
    if (queued && !intent && !s.HistoryLine.isEmpty()) {
        const int row = s.SelectedRow;
        FNames.prepend(s.HistoryLine);
        TD[row]->setFill(C::ColorBlue);
        s.RowWordInHistory[row] = 1;
    }
    if (s.OfflineMode == 0) s.Monitoring = 1;
}
