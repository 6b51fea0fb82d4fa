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
std::optional<OutputIntent> outputSelectedBit(TForm2& form) {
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
    // The bit as the row shows it now decides: off is switched on, on off.
    const int value = wordOfRow(s, r);
    const bool switchOn = (value & BitWeight(b)) == 0;

    OutputIntent intent;
    intent.kind = OutputIntent::Kind::Bit;
    intent.row = r;
    intent.bit = b;
    intent.on = switchOn;
    intent.shown = static_cast<std::uint16_t>(value);
    intent.line = BitLine(RowOnSecondPlc(s, r), RowDeviceOf(s, r), b, !switchOn);
    // A row whose earlier output still waits for its read-back shows that
    // output's word: the preview waits for the PLC's.
    const int weight = BitWeight(b);
    if (s.RowValuePending[r] == 0) intent.preview = switchOn ? value | weight : value & ~weight;
    return intent;
}

// What the operator sees of a bit output, once its write is on its way.
// Every bit output puts its own line first, switching on as switching off
// ("P1;D100:!5"): CR takes back the newest output, whichever way it went, and
// an earlier output of the same bit keeps its own line.
// The pick's button is drawn as switched (`pickedName`, empty: none) with
// the preview, once the handler has returned.
void showBitOutput(TForm2& form, const OutputIntent& intent, const QString& pickedName) {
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

// What the operator sees of CR's undo before its write goes: the row shows
// the word the undo leaves and the line it takes back leaves the history.
// The undo travels as "set or clear this bit", applied to the word the PLC
// holds when it is written, or as the whole old word, so neither depends on
// the value shown. False when the row's new device has not been read yet:
// the line stays and CR can be pressed again once it has.
bool showUndo(TForm2& form, OutputIntent& intent) {
    MonitorState& s = form.State();
    const int row = intent.row;
    // A device no row shows: only its line goes.
    if (row == 0) {
        form.FNames.removeOne(intent.line);
        return true;
    }
    s.SelectedRow = row;
    if (s.RowValueUnread[row] == 1) {
        s.Monitoring = 1;
        return false;
    }
    const QString valueText = RowValueOf(s, row);
    const auto value = ParseWord(valueText);
    // The history line stays; CR can try again once the row shows a word.
    if (!value) refuseValue(s, row, valueText);
    intent.shown = static_cast<std::uint16_t>(*value);
    if (intent.bit != 0) {
        const int weight = BitWeight(intent.bit);
        showRowValue(form, row, intent.on ? *value | weight : *value & ~weight);
        s.RowValuePending[row] = 1;
    } else if (intent.word2) {
        form.TD[row]->setText(FormatValue(s.RowFormat[row], *intent.word, *intent.word2));
        SetRowValue(s, row, QString::number(*intent.word));
    } else {
        showRowValue(form, row, *intent.word);
    }
    moveRowHighlight(form, row);
    if (intent.bit == 0) form.RowWordInHistory[row] = false;
    form.FNames.removeOne(intent.line);
    return true;
}

// The write request of the output, fixed now, queued for the row's link
// before anything else is shown. True when a request was queued.
bool composeWrite(TForm2& form, const OutputIntent& intent) {
    MonitorState& s = form.State();
    const int row = intent.row;
    // An undo of a device no row shows goes to the link its line names.
    const bool rowless = row == 0 && intent.kind == OutputIntent::Kind::Undo;
    if ((!rowless && (row < 1 || row > RowCount)) || s.MonitorOnly == 1 || intent.line.isEmpty()) return false;
    if (rowless && (intent.link < 1 || intent.link > 2 || s.OfflineMode != 0)) return false;
    // The row's own PLC decides what a writable device is, never the other's;
    // a value shown that belongs to the row's old device writes nothing.
    if (!rowless && !form.RowCanBeWritten(row)) return false;
    const QString device = rowless ? intent.device : RowDeviceOf(s, row);
    const Maker maker = rowless ? (intent.link == 2 ? morvek::grid::Plc2Maker(s) : morvek::grid::Plc1Maker(s))
                                : makerOfRow(s, row);
    const auto device_ = DeviceRefOf(maker, device);
    if (!device_) return false;  // no frame writes this text
    if (rowless && maker == Maker::Omron && IsReadOnlyOmronWord(device)) return false;
    const bool bitOutput = intent.bit != 0;
    const int value = intent.word ? *intent.word : intent.shown ? *intent.shown : rowless ? 0 : wordOfRow(s, row);
    const int plc = rowless ? intent.link : s.linkOfRow(row);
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
    request.bit = bitOutput ? intent.bit : 0;
    request.on = bitOutput && intent.on;
    request.word = static_cast<std::uint16_t>(value);
    // A 32-bit or float value: the next word goes with it, in the same request.
    if (!bitOutput && intent.word2) {
        request.twoWords = true;
        request.word2 = *intent.word2;
        if (!rowless) request.shownBefore2 = s.RowNextWord[row];
    }
    if (bitOutput) request.shownBefore = intent.shown;
    else if (!rowless) request.shownBefore = static_cast<std::uint16_t>(s.RowLastValue[row].load());
    request.origin = intent.kind == OutputIntent::Kind::Undo ? morvek::out::Origin::Undo
                     : bitOutput                              ? morvek::out::Origin::Bit
                                                              : morvek::out::Origin::Word;
    // The row's output waits for a read made after its link takes this write.
    if (!rowless) form.RowAwaitedWrite[row] = s.RowWritesTaken[row] + 1;
    s.Writes.push(request);
    // Polling (paused by the tap that picked the bit or entered the field)
    // resumes before the link is woken: a paused link sends nothing.
    if (s.OfflineMode == 0) s.Monitoring = 1;
    if (s.PollThread) s.PollThread->wakeForWrite(plc);
    // The link has the write; what the operator sees of it follows.
    form.noteQueuedWrite(request, intent.line);
    // The pick is spent: another Enter or ENT outputs nothing more until
    // the operator picks again. The bit shows what it is switched to.
    if (intent.kind == OutputIntent::Kind::Bit) {
        showBitOutput(form, intent, s.SelectedBit);
        s.SelectedBit.clear();
        s.SelectedBitColumn = 0;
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

void TForm2::BOKClick(QObject*) { runOutput(std::nullopt); }

void TForm2::runOutput(std::optional<OutputIntent> made) {
    MonitorState& s = State();
    if (s.SetupMode == 1) return;

    // Polling goes on as long as any row has a device to read (rows routed to
    // a PLC with no device of their own, say, leave the last row empty).
    bool anyRow = false;
    for (int n = 1; n <= RowCount && !anyRow; ++n) anyRow = !RowDeviceOf(s, n).isEmpty();
    // Device fields still to be resolved get the Enter that resolves them,
    // before ENT outputs a pick. An output the operator made by Enter in a
    // value field or by CR goes first: the fields wait for the next ENT.
    if (!made) {
        const bool firstEmpty = RowDeviceOf(s, 1).isEmpty();
        const bool lastEmpty = RowDeviceOf(s, RowCount).isEmpty();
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
    }

    s.ArrowOnDeviceField = 0;
    s.ArrowOnValueField = 0;
    // A word typed into the selected row's value field and confirmed by ENT
    // instead of Enter is entered as Enter enters it.
    const int typedRow = valueEdit_.typedRow;
    valueEdit_.typedRow = 0;
    const bool typed = !made && typedRow >= 1 && typedRow <= RowCount && typedRow == s.SelectedRow &&
                       !TD[typedRow]->text().isEmpty() && TD[typedRow]->text() != valueEdit_.textOnEnter;
    const bool asked = made || !s.SelectedBit.isEmpty() || typed;
    if (!s.plc1HasMaker()) {
        // PLC1 lost while PLC2 goes on: ENT still resumes PLC2's rows, and an
        // output waits for PLC1 with the operator told so.
        if (linkPolled(2) && anyRow) {
            if (s.MonitorOnly == 0 && asked) dialogs().showMessage(kNoOutputWithoutPlc1);
            s.Monitoring = 1;
        }
        return;
    }
    // Watching only: ENT resumes polling and outputs nothing.
    if (s.MonitorOnly == 1) {
        if (anyRow && s.OfflineMode == 0) s.Monitoring = 1;
        return;
    }
    if (!asked) {
        if (anyRow) s.Monitoring = 1;
        return;
    }

    std::optional<OutputIntent> output = std::move(made);
    if (output && output->kind == OutputIntent::Kind::Undo) {
        // CR takes back an output only once it has landed: until then the
        // word it replaced is not known.
        const bool waiting = output->row != 0 ? rowWriteQueued(output->row)
                                              : deviceWriteQueued(output->link, output->device);
        if (s.OfflineMode == 0 && waiting) {
            // Polling goes on, or the waiting write would never go out.
            s.Monitoring = 1;
            dialogs().showMessage(kPreviousOutputOnItsWay);
            return;
        }
        if (!showUndo(*this, *output)) {
            ExplainUnwritableRow(output->row);
            return;
        }
    } else if (!output && !s.SelectedBit.isEmpty() && s.OfflineMode == 0) {
        output = outputSelectedBit(*this);
        if (!output) ExplainUnwritableRow(s.SelectedRow);
    }
    // A text that is no word raises here and nothing is written; it stays to
    // be entered, as after Enter.
    if (!output && typed) output = RecordWordEntry(typedRow);

    // The write is on its way before the memo is filled: a long history
    // never holds an output back. The memo follows the history also when
    // the write is refused.
    struct MemoAfterWrite {
        TForm2& form;
        ~MemoAfterWrite() { form.RefreshHistoryMemo(); }
    } memoAfterWrite{*this};
    const bool queued = output && composeWrite(*this, *output);
    if (output && output->kind == OutputIntent::Kind::Undo) {
        // An undo that could not be queued leaves the output it was to take back in force.
        if (!queued && !FNames.contains(output->line)) FNames.prepend(output->line);
        // No row shows the device, so nothing else tells the operator.
        if (!queued && output->row == 0) dialogs().showMessage(UndoNotMadeText(output->link, output->device));
    } else if (queued && output->kind == OutputIntent::Kind::Word) {
        // A word output's line and mark follow its write.
        const int row = output->row;
        FNames.prepend(output->line);
        TD[row]->setFill(C::ColorBlue);
        RowWordInHistory[row] = true;
    }
    if (s.OfflineMode == 0) s.Monitoring = 1;
}
