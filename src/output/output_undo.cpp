// CR: lets a pick go, or has the output machine take back the newest output
// in the history, on the PLC it was written to, whether a row shows its
// device or not.

#include "grid/value_format.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using C = MonitorState;

void showRowValue(TForm2& form, int row, int value) {
    form.TD[row]->setText(QString::number(value));
    SetRowValue(form.State(), row, QString::number(value));
}

// What the operator sees of an undo on the row that shows its device, once
// its write is on its way: the row shows the word the undo leaves (`word`)
// and becomes the selected row.
void showUndo(TForm2& form, const morvek::out::WriteRequest& undo, std::uint16_t word) {
    MonitorState& s = form.State();
    const int row = undo.row;
    s.SelectedRow = row;
    if (undo.bit != 0) {
        showRowValue(form, row, word);
        s.RowValuePending[row] = 1;
    } else if (undo.twoWords) {
        form.TD[row]->setText(morvek::grid::FormatValue(s.RowFormat[row], undo.word, undo.word2));
        SetRowValue(s, row, QString::number(undo.word));
    } else {
        showRowValue(form, row, word);
    }
    form.ChangeFillColor(QStringLiteral("Panel%1").arg(s.PrevSelectedRow), C::ColorOrange, 0);
    form.ChangeFillColor(QStringLiteral("Panel%1").arg(row), C::ColorBlack, 0);
    s.PrevSelectedRow = row;
    if (undo.bit == 0) form.RowWordInHistory[row] = false;
}

// The PLC ("P1"/"P2") of the entry an undo takes back.
int plcOfEntry(const morvek::out::OutputState& outputs, std::uint64_t id) {
    for (const morvek::out::Entry& entry : outputs.entries)
        if (entry.id == id) return entry.plc;
    return 1;
}

// A word undo takes the word mark off every row showing the device; a line
// of the first PLC also counts rows of the second when both are one address.
void unmarkWordRows(TForm2& form, const morvek::out::WriteRequest& undo, int linePlc) {
    MonitorState& s = form.State();
    const QString device = QString::fromStdString(undo.deviceText);
    const bool sameAddress = form.TIP->text() == form.TIP2->text();
    for (int j = 1; j <= RowCount; ++j) {
        if (RowDeviceOf(s, j) != device) continue;
        const int plc = RowOnSecondPlc(s, j) ? 2 : 1;
        if (plc != linePlc && !(linePlc == 1 && plc == 2 && sameAddress)) continue;
        form.ChangeFillColor(QStringLiteral("TD%1").arg(j), C::ColorWhite, 0);
    }
}

}  // namespace

void TForm2::BCRClick(QObject*) {
    MonitorState& s = State();
    if (s.McUdpNoReply == 1 || s.MonitorOnly == 1) return;
    BOK->setFocus();

    // A pick (ENT spends it, so it was not output) is only let go: the next
    // CR takes back the newest output.
    if (const auto picked = ParseBitButtonName(s.SelectedBit)) {
        releasePick();
        s.SelectedRow = picked->row;
        s.PrevSelectedRow = picked->row;
        s.Monitoring = 1;
        return;
    }
    if (s.SetupMode == 1) return;
    if (!s.plc1HasMaker()) {
        // PLC1 lost while PLC2 goes on: PLC2's rows go on, and an undo waits
        // for PLC1 with the operator told so.
        bool anyRow = false;
        for (int n = 1; n <= RowCount && !anyRow; ++n) anyRow = !RowDeviceOf(s, n).isEmpty();
        if (linkPolled(2) && anyRow) {
            if (!outputs().entries.empty()) dialogs().showMessage(kNoOutputWithoutPlc1);
            s.Monitoring = 1;
        }
        return;
    }

    // Offline (a maker chosen, no PLC connected) nothing is written, and no
    // line is offered to be dropped for it.
    if (s.OfflineMode != 0) {
        if (!outputs().entries.empty())
            dialogs().showMessage(QStringLiteral("オフラインのため元に戻せません。PLC に接続してからもう一度 CR を押してください。"));
        return;
    }

    // The machine picks the newest entry and says what becomes of it.
    const std::vector<morvek::out::Effect> effects = stepOutputs(morvek::out::CrKey{});
    const morvek::out::WriteRequest* undo = nullptr;
    for (const morvek::out::Effect& effect : effects) {
        if (const auto* enqueue = std::get_if<morvek::out::Enqueue>(&effect)) {
            undo = &enqueue->request;
            sendRequest(*undo);
            if (undo->bit == 0) unmarkWordRows(*this, *undo, plcOfEntry(outputs(), undo->undoOf));
        } else if (const auto* preview = std::get_if<morvek::out::Preview>(&effect)) {
            if (undo && preview->row == undo->row) showUndo(*this, *undo, preview->word);
        } else if (const auto* message = std::get_if<morvek::out::Message>(&effect)) {
            dialogs().showMessage(QString::fromStdString(message->text));
        } else if (const auto* offer = std::get_if<morvek::out::OfferDrop>(&effect)) {
            // No by default: a line goes only when the operator says so.
            if (dialogs().askYesNo(QString::fromStdString(offer->question)))
                stepOutputs(morvek::out::DropEntry{offer->entryId});
        }
        // The history's lines follow the machine's steps.
    }
    // Polling goes on: a write still on its way would never go out otherwise.
    if (s.OfflineMode == 0) s.Monitoring = 1;
}
