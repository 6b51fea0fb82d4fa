// Stale values: a value field whose row has not been read afresh within the
// stale age is drawn in the stale grey, so a value frozen by a pause, a
// silent PLC or a changed device never passes for a live one. A fresh read
// takes the mark away and the field's own colour shows again. A row not read
// at all draws no digits until its first good read.

#include <QTimer>
#include <algorithm>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {
// Often enough that a mark follows the read within a tenth of a second.
constexpr std::chrono::milliseconds kStaleCheckPeriod{100};
}  // namespace

void TForm2::startStaleMarks() {
    auto* timer = new QTimer(this);
    timer->setInterval(std::min(kStaleCheckPeriod, std::max(std::chrono::milliseconds(10), staleAfter_ / 4)));
    connect(timer, &QTimer::timeout, this, [this] { dispatch([this] { RefreshStaleMarks(); }); });
    timer->start();
}

void TForm2::RefreshStaleMarks() {
    const MonitorState& s = State();
    // Before the first connection the rows show no value at all.
    const bool rowsInUse = s.RowFieldsEnabled == 1;
    const std::int64_t now = MonotonicMs();
    for (int row = 1; row <= RowCount; ++row) {
        const std::int64_t readAt = s.RowReadAtMs[row].load();
        const bool stale = rowsInUse && (readAt == 0 || now - readAt > staleAfter_.count());
        TD[row]->setStale(stale);
        // A row never read, or not read since its device changed, shows no value.
        TD[row]->setUnread(rowsInUse && (readAt == 0 || s.RowValueUnread[row] == 1));
    }
}
