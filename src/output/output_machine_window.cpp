// The window's side of the output machine: what it shows of the rows and
// links, as the machine decides on it, and the history's lines, kept as the
// projection of the machine's entries. Window thread.

#include <QDateTime>
#include <algorithm>

#include "comm/device_kinds.h"
#include "comm/mc_frame.h"
#include "comm/poll_thread.h"
#include "grid/state_makers.h"
#include "output/output_rules.h"
#include "output/output_state.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace {

using namespace morvek::output;
using morvek::grid::Maker;

// Rows 1..8 always belong to the first link; rows 9..16 follow their switch.
Maker makerOfLink(const MonitorState& s, int link) {
    return link == 2 ? morvek::grid::Plc2Maker(s) : morvek::grid::Plc1Maker(s);
}

// The link (1 or 2) that serves the PLC a history line calls `plc`: the
// screen's swap exchanges the two.
int linkOfLinePlc(const MonitorState& s, int plc) { return (plc == 2) != (s.PlcSwapped == 1) ? 2 : 1; }

// A0..A447 belong to the PLC: it refuses a write there, so the panel never
// sends one.
bool IsReadOnlyOmronWord(const QString& device) {
    const auto word = morvek::comm::parseFinsWord(device.toStdString());
    return word && morvek::comm::isFinsReadOnlyWord(*word);
}

// The device as the frames of `maker` address it; none for a text they do
// not address or a word the PLC keeps to itself.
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
        if (!word || morvek::comm::isFinsReadOnlyWord(*word)) return std::nullopt;
        return morvek::out::DeviceRef{Family::Fins, word->area, word->address};
    }
    return std::nullopt;
}

// The PLC link `link` talks to now; none while it has no maker.
std::optional<morvek::out::LinkId> LinkIdOf(const MonitorState& s, int link) {
    const Maker maker = makerOfLink(s, link);
    if (maker == Maker::None) return std::nullopt;
    const morvek::comm::LinkIdentity identity = s.link(link).identity();
    return morvek::out::LinkId{identity.host.toStdString(), identity.port, identity.tcp, maker};
}

const QString kReadOnlyAuxiliaryArea =
    QStringLiteral("A0～A447 は PLC 専用の読み出し専用エリアです。書き込みできません。");

// The rows and links as the machine sees them.
class WindowPanel : public morvek::out::PanelView {
public:
    explicit WindowPanel(TForm2& form) : form_(form) {}

    morvek::out::RowView row(int n) const override {
        MonitorState& s = form_.State();
        morvek::out::RowView view;
        if (n < 1 || n > RowCount) return view;
        view.plc = RowOnSecondPlc(s, n) ? 2 : 1;
        view.linkNo = s.linkOfRow(n);
        view.link = LinkIdOf(s, view.linkNo);
        const QString device = RowDeviceOf(s, n);
        view.deviceText = device.toStdString();
        // A value shown that belongs to the row's old device, or a text no
        // frame writes, writes nothing.
        if (form_.RowCanBeWritten(n)) view.device = DeviceRefOf(makerOfLink(s, view.linkNo), device);
        if (const auto word = ParseWord(RowValueOf(s, n))) view.shown = static_cast<std::uint16_t>(*word);
        view.shown2 = s.RowNextWord[n];
        view.refusal = form_.RowRefusal(n).toStdString();
        return view;
    }
    std::optional<morvek::out::LinkId> link(int plc) const override {
        const MonitorState& s = form_.State();
        if (s.OfflineMode != 0) return std::nullopt;
        return LinkIdOf(s, linkOfLinePlc(s, plc));
    }
    std::optional<morvek::out::DeviceRef> device(int plc, const std::string& text) const override {
        const MonitorState& s = form_.State();
        return DeviceRefOf(makerOfLink(s, linkOfLinePlc(s, plc)), QString::fromStdString(text));
    }
    int linkOf(int plc) const override { return linkOfLinePlc(form_.State(), plc); }

private:
    TForm2& form_;
};

}  // namespace

// Whether ENT can write the row now: its own PLC has a maker, the device
// text is one that PLC's frames address (MC: a letter and a number; Omron: a
// channel number alone), and the value shown belongs to that device.
bool TForm2::RowCanBeWritten(int row) {
    MonitorState& s = State();
    if (row < 1 || row > RowCount || s.OfflineMode != 0 || s.RowValueUnread[row] == 1) return false;
    const QString device = RowDeviceOf(s, row);
    switch (makerOfLink(s, s.linkOfRow(row))) {
    case Maker::Mitsubishi:
    case Maker::Keyence: return device.size() >= 2;
    case Maker::Omron: return !device.isEmpty() && !IsReadOnlyOmronWord(device);
    default: return false;
    }
}

// An output the operator asked for that cannot be made is never dropped
// without a word: the row's PLC is not connected, or the row's new device
// has not been read yet (its value shown is the old device's), or the PLC
// keeps the word to itself.
QString TForm2::RowRefusal(int row) {
    MonitorState& s = State();
    if (row < 1 || row > RowCount || s.OfflineMode != 0) return {};
    const int link = s.linkOfRow(row);
    if (makerOfLink(s, link) == Maker::None)
        return link == 2 ? QStringLiteral("PLC2を接続してください") : QStringLiteral("PLC1 に接続してください。");
    if (s.RowValueUnread[row] == 1)
        return QStringLiteral("デバイスの値を読み込み中です。読み込み後にもう一度出力してください。");
    if (makerOfLink(s, link) == Maker::Omron && IsReadOnlyOmronWord(RowDeviceOf(s, row))) return kReadOnlyAuxiliaryArea;
    return {};
}

void TForm2::ExplainUnwritableRow(int row) {
    const QString refusal = RowRefusal(row);
    if (!refusal.isEmpty()) dialogs().showMessage(refusal);
}

std::vector<morvek::out::Effect> TForm2::stepOutputs(const morvek::out::Event& event) {
    const WindowPanel panel(*this);
    std::vector<morvek::out::Effect> effects =
        morvek::out::step(outputs_, event, panel, QDateTime::currentMSecsSinceEpoch());
    bool changed = false;
    for (const morvek::out::Effect& effect : effects) {
        const auto* history = std::get_if<morvek::out::HistoryChanged>(&effect);
        if (!history) continue;
        syncHistoryLines(history->entryId);
        changed = true;
    }
    if (changed) RefreshHistoryMemo();
    return effects;
}

// The history's lines follow the machine's entries. An output changes one
// entry, near the top: its line is put in, replaced or taken out alone, so a
// long history costs an output nothing.
void TForm2::syncHistoryLines(std::uint64_t entryId) {
    using morvek::out::Entry;
    const auto lineOf = [](const Entry& entry) { return QString::fromStdString(morvek::out::shownHistoryLine(entry)); };
    if (entryId == 0) {
        historyLines_.clear();
        historyIds_.clear();
        historyLines_.reserve(static_cast<qsizetype>(outputs_.entries.size()));
        historyIds_.reserve(outputs_.entries.size());
        for (const Entry& e : outputs_.entries) {
            if (!morvek::out::inShownHistory(e)) continue;
            historyLines_.append(lineOf(e));
            historyIds_.push_back(e.id);
        }
        return;
    }
    const auto at = std::find(historyIds_.begin(), historyIds_.end(), entryId);
    const auto entry = std::find_if(outputs_.entries.begin(), outputs_.entries.end(),
                                    [entryId](const Entry& e) { return e.id == entryId; });
    const bool shown = entry != outputs_.entries.end() && morvek::out::inShownHistory(*entry);
    if (at != historyIds_.end()) {
        const auto index = static_cast<qsizetype>(at - historyIds_.begin());
        if (shown) {
            historyLines_[index] = lineOf(*entry);
        } else {
            historyLines_.removeAt(index);
            historyIds_.erase(at);
        }
        return;
    }
    if (!shown) return;
    // Its place: after the shown entries newer than it.
    qsizetype index = 0;
    for (auto e = outputs_.entries.begin(); e != entry; ++e)
        if (morvek::out::inShownHistory(*e)) ++index;
    historyLines_.insert(index, lineOf(*entry));
    historyIds_.insert(historyIds_.begin() + index, entry->id);
}

// The lines are taken as they are: the display and the file follow the
// next change (start-up shows them itself). Each entry shows the line it was
// read from, as the file holds it, without the PLC after " @".
void TForm2::loadHistoryLines(const QStringList& lines) {
    morvek::out::HistoryLoaded loaded;
    loaded.lines.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) loaded.lines.push_back(line.toStdString());
    const WindowPanel panel(*this);
    morvek::out::step(outputs_, loaded, panel, QDateTime::currentMSecsSinceEpoch());
    if (outputs_.entries.size() != static_cast<std::size_t>(lines.size())) {
        syncHistoryLines(0);
        return;
    }
    historyLines_.clear();
    historyIds_.clear();
    historyLines_.reserve(lines.size());
    historyIds_.reserve(outputs_.entries.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const morvek::out::Entry& entry = outputs_.entries[static_cast<std::size_t>(i)];
        const QString& line = lines[i];
        const bool tail = morvek::out::namesOutput(entry) && entry.link;
        historyLines_.append(tail ? line.left(line.lastIndexOf(QStringLiteral(" @"))) : line);
        historyIds_.push_back(entry.id);
    }
}

void TForm2::sendRequest(const morvek::out::WriteRequest& request) {
    MonitorState& s = State();
    const int row = request.row;
    // The row's output waits for a read made after its link takes this write.
    if (row >= 1 && row <= RowCount) RowAwaitedWrite[row] = s.RowWritesTaken[row] + 1;
    s.Writes.push(request);
    // Polling (paused by the tap that picked the bit or entered the field)
    // resumes before the link is woken: a paused link sends nothing.
    if (s.OfflineMode == 0) s.Monitoring = 1;
    if (s.PollThread) s.PollThread->wakeForWrite(request.plc);
}
