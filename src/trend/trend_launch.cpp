// The window's side of the row trends: what each row's trend is of, the
// recording of hand-overs and writes, and opening a row's trend window (press
// and hold on its value field, Shift+F7 for the selected row).

#include <QGuiApplication>
#include <QScreen>

#include "grid/state_makers.h"
#include "output/output_state.h"
#include "trend/trend_placement.h"
#include "trend/trend_window.h"
#include "trend/value_field_hold.h"
#include "ui/form.h"
#include "ui/widgets.h"

using morvek::trend::Clock;
using morvek::trend::TrendSource;

void TForm2::wireTrendHandlers() {
    trendRecorder_ = std::make_unique<morvek::trend::TrendRecorder>();
    new ValueFieldHold(
        this,
        [this](QWidget* widget) {
            for (int row = 1; row <= RowCount; ++row)
                if (TD[row] == widget) return row;
            return 0;
        },
        [this](int row) { dispatch([this, row] { OpenTrendWindow(row); }); });
}

TrendSource TForm2::trendSourceOf(int row) {
    MonitorState& s = State();
    return TrendSource{morvek::output::RowDeviceOf(s, row), morvek::output::RowOnSecondPlc(s, row) ? 2 : 1,
                       morvek::grid::FormatCode(s.RowFormat[row])};
}

bool TForm2::trendRowLive(int row) {
    if (row < 1 || row > RowCount) return false;
    MonitorState& s = State();
    const bool onPlc2 = row >= 9 && s.RowOnPlc2[row] == 1;
    const auto maker = onPlc2 ? morvek::grid::Plc2Maker(s) : morvek::grid::Plc1Maker(s);
    return s.Monitoring == 1 && s.OfflineMode == 0 && maker != morvek::grid::Maker::None &&
           s.RowValueUnread[row] == 0 && TDB[row]->fill() != MonitorState::ColorPink &&
           !morvek::output::RowDeviceOf(s, row).isEmpty();
}

void TForm2::syncTrend(int row) {
    if (row < 1 || row > RowCount) return;
    const TrendSource source = trendSourceOf(row);
    const auto now = Clock::now();
    trendRecorder_->follow(row, source, now);
    // A word that keeps its value is handed over only once: a trend begun
    // after that starts from the value last read.
    if (!trendRecorder_->hasSamples(row) && trendRowLive(row)) {
        const int word = State().RowLastValue[row];
        if (const auto number = trendNumberOf(row, word)) trendRecorder_->recordValue(row, source, now, word, *number);
    }
}

void TForm2::recordTrendValue(int row, int value, morvek::trend::TimePoint readAt) {
    if (row < 1 || row > RowCount) return;
    // A read of the device the row showed before its change: no part of the new trend.
    if (State().RowValueUnread[row] == 1) return;
    // A float that is no number, or a two-word value without its second word, has no point to plot.
    if (const auto number = trendNumberOf(row, value))
        trendRecorder_->recordValue(row, trendSourceOf(row), readAt, value, *number);
}

std::optional<double> TForm2::trendNumberOf(int row, int word, std::optional<std::uint16_t> next) {
    MonitorState& s = State();
    return morvek::grid::ValueNumber(s.RowFormat[row], static_cast<std::uint16_t>(word & 0xFFFF),
                                     next ? next : s.RowNextWord[row]);
}

void TForm2::recordTrendWrite(int row, int oldValue, int newValue, std::optional<std::uint16_t> oldNext,
                              std::optional<std::uint16_t> newNext) {
    if (row < 1 || row > RowCount) return;
    // The write marks stand where the row's value line goes: in the row's format. A two-word
    // write brings its own next words; a one-word write leaves the next word as shown.
    const auto before = trendNumberOf(row, oldValue, oldNext);
    const auto after = trendNumberOf(row, newValue, newNext);
    if (!before || !after) return;
    trendRecorder_->recordWrite(row, trendSourceOf(row), Clock::now(), *before, *after);
}

TrendWindow* TForm2::trendWindowOf(int row) const {
    return qobject_cast<TrendWindow*>(trendWindows_.value(row).data());
}

void TForm2::OpenTrendWindow(int row) {
    if (row < 1 || row > RowCount) return;
    // A row's window open already comes to the front; a new one opens in front.
    auto toFront = [](QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    if (TrendWindow* open = trendWindowOf(row)) {
        toFront(open);
        return;
    }
    int opened = 0;
    for (const auto& w : std::as_const(trendWindows_))
        if (w) ++opened;
    auto* window = new TrendWindow(*this, row, this);
    morvek::trend::TrendPlacement placement;
    placement.panel = frameGeometry();
    placement.screen = screen() ? screen()->availableGeometry() : placement.panel;
    placement.opened = opened;
    auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // ENT, CR, STOP, the arrow, step and page keys and the keypad, shown or not yet.
    for (const QWidget* w : {static_cast<const QWidget*>(BOK), static_cast<const QWidget*>(BCR),
                             static_cast<const QWidget*>(BST), static_cast<const QWidget*>(BUP),
                             static_cast<const QWidget*>(BDN), static_cast<const QWidget*>(BLT),
                             static_cast<const QWidget*>(BRT), static_cast<const QWidget*>(BPU),
                             static_cast<const QWidget*>(BUT), static_cast<const QWidget*>(BDT),
                             static_cast<const QWidget*>(BPD), static_cast<const QWidget*>(KEYP)})
        placement.keepClear.append(onScreen(w));
    // The bit grid's left part: the columns of bits F..6 of all sixteen rows; bits 5..0, the
    // value and device fields stay in view.
    placement.gridLeft = onScreen(Panel[1]).united(onScreen(Panel[RowCount]));
    placement.gridLeft.setRight(onScreen(BitButton[1][7]).right());
    const QRect place = morvek::trend::PlaceTrendWindow(placement);
    window->resize(place.size());
    window->move(place.topLeft());
    trendWindows_[row] = window;
    toFront(window);
}
