// CR: lets a pick go, or undoes the newest output in the history through
// ENT, on the PLC it was written to, whether a row shows its device or not.

#include "grid/state_makers.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::output;
using C = MonitorState;

void clearSelection(TForm2& form) {
    MonitorState& s = form.State();
    s.SelectedBit.clear();
    s.SelectedBitColumn = 0;
}

// A selected bit that is on is let go: it shows cyan (blue when it is the
// operator's) and OUTbit no longer names it.
void releaseSelectedOnBit(TForm2& form) {
    MonitorState& s = form.State();
    const auto pick = PickOf(s);
    if (!pick || pick->switchOn) return;
    form.ChangeFillColor(s.SelectedBit, C::ColorCyan, C::ColorYellow);
    clearSelection(form);
    form.OUTbit->clear();
}

bool rowMatches(MonitorState& s, int row, const HistoryEntry& entry) {
    return RowDeviceOf(s, row) == entry.device && (RowOnSecondPlc(s, row) ? 2 : 1) == entry.plc;
}

// A line of the history is named in a box as it reads, cut short when it is
// too long for one.
QString shownLine(const QString& line) {
    constexpr qsizetype kShown = 60;
    return line.size() <= kShown ? line : line.left(kShown) + QStringLiteral("…");
}

// CR met a line it cannot undo: it says so, names the line and offers to drop
// it (No by default). True when the operator dropped it.
bool offerToDropLine(TForm2& form, qsizetype index) {
    const QString line = form.FNames.at(index);
    const QString question =
        QStringLiteral("出力履歴の行「%1」は元に戻せません。\nこの行を出力履歴から削除しますか？").arg(shownLine(line));
    if (!form.dialogs().askYesNo(question)) return false;
    // The history may have changed while the box was open.
    if (form.FNames.value(index) == line) form.FNames.removeAt(index);
    else if (!form.FNames.removeOne(line)) return false;
    form.RefreshHistoryMemo();
    return true;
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

    // Newest first. A bit line is taken back by a write even when its bit
    // looks off: a button's colour may be old (polling paused by a tap), and
    // the write clears the bit of the word the PLC holds, which changes
    // nothing if it is off already.
    std::optional<HistoryEntry> match;
    QString matchedLine;
    int matchedRow = 0;
    const bool plc2Connected = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;
    for (qsizetype i = 0; i < FNames.size();) {
        const QString line = FNames.at(i);
        const auto entry = ParseHistoryLine(line);
        if (!entry) {
            // An empty line holds no output.
            if (line.trimmed().isEmpty()) {
                ++i;
                continue;
            }
            // A line that names no output CR can take back stops CR: undoing
            // an older output in its place would take back one the operator
            // did not mean.
            releaseSelectedOnBit(*this);
            offerToDropLine(*this, i);
            return;
        }
        // An output of a PLC2 that is not connected cannot be taken back
        // now: it stops CR as a line it cannot undo does, never letting an
        // older output be undone in its place.
        if (entry->plc == 2 && !plc2Connected) {
            releaseSelectedOnBit(*this);
            offerToDropLine(*this, i);
            return;
        }
        // The newest output is taken back, whether a row shows its device
        // or not (row 0): CR never passes over it to an older one.
        int row = 0;
        for (int n = 1; n <= RowCount && row == 0; ++n) {
            if (rowMatches(s, n, *entry)) row = n;
            else releaseSelectedOnBit(*this);
        }
        match = entry;
        matchedLine = FNames.at(i);
        matchedRow = row;
        break;
    }
    if (!match) {
        releaseSelectedOnBit(*this);
        return;
    }

    // An output made on another machine than the one its PLC talks to now
    // is never taken back here: the operator is told, and may drop the line.
    // A line names the PLC by its place ("P2"); the PLC switch serves it on the other link.
    const int lineLink = (match->plc == 2) != (s.PlcSwapped == 1) ? 2 : 1;
    const int link = matchedRow != 0 ? s.linkOfRow(matchedRow) : lineLink;
    if (const auto it = lineLinks_.find(matchedLine); it != lineLinks_.end()) {
        const int plc = link;
        const auto now = s.link(plc).identity();
        const auto maker = plc == 2 ? morvek::grid::Plc2Maker(s) : morvek::grid::Plc1Maker(s);
        const morvek::out::LinkId current{now.host.toStdString(), now.port, now.tcp, maker};
        if (!(current == it->second)) {
            releaseSelectedOnBit(*this);
            const QString question =
                QStringLiteral("出力履歴の最新の出力「%1」は %2 への出力です。いまの PLC%3 は %4 のため元に戻せません。\n"
                               "この行を出力履歴から削除しますか？")
                    .arg(shownLine(matchedLine), QString::fromStdString(morvek::out::linkText(it->second)))
                    .arg(plc)
                    .arg(QString::fromStdString(morvek::out::linkText(current)));
            if (dialogs().askYesNo(question) && FNames.removeOne(matchedLine)) {
                lineLinks_.erase(matchedLine);
                RefreshHistoryMemo();
            }
            s.Monitoring = 1;
            return;
        }
    }
    OutputIntent undo;
    undo.kind = OutputIntent::Kind::Undo;
    undo.row = matchedRow;
    undo.line = matchedLine;
    undo.link = link;
    undo.device = match->device;
    if (match->kind == HistoryEntry::Kind::Bit) {
        ChangeFillColor(s.SelectedBit, C::ColorBlue, C::ColorYellow);
        s.SelectedBit.clear();
        s.SelectedBitColumn = 0;
        // A bit the output switched off is switched on again.
        undo.bit = match->bit;
        undo.on = match->switchedOff;
    } else {
        undo.word = static_cast<std::uint16_t>(match->oldValue);
        // A two-word line restores both words.
        if (match->twoWords) undo.word2 = static_cast<std::uint16_t>(match->oldValue2);
        // Every row showing the device loses its word mark; a line of the
        // first PLC also counts rows of the second when both are one address.
        const bool sameAddress = TIP->text() == TIP2->text();
        for (int j = 1; j <= RowCount; ++j) {
            if (RowDeviceOf(s, j) != match->device) continue;
            const int plc = RowOnSecondPlc(s, j) ? 2 : 1;
            if (plc != match->plc && !(match->plc == 1 && plc == 2 && sameAddress)) continue;
            ChangeFillColor(QStringLiteral("TD%1").arg(j), C::ColorWhite, 0);
        }
    }
    runOutput(std::move(undo));
}
