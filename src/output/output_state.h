#pragma once
// Small readers of the shared record used by the output handlers. Window
// thread only.

#include <QString>

#include "app/monitor_state.h"

namespace morvek::output {

// Said when an output is asked for while PLC1 is away and PLC2 goes on.
inline const QString kNoOutputWithoutPlc1 =
    QStringLiteral("PLC1が接続されていないため出力できません。PLC1のメーカーボタンで接続してください。");

// The idle colour of a bit that is off: grey in odd rows, white in even rows.
inline std::uint32_t OffColour(int row) { return row % 2 == 1 ? MonitorState::ColorGrey : MonitorState::ColorWhite; }

// The row's physical PLC is the second one when the view's swap differs from
// the row's routing.
inline bool RowOnSecondPlc(const MonitorState& s, int row) {
    return row >= 1 && row <= RowCount && s.PlcSwapped != s.RowOnPlc2[row];
}

inline QString RowDeviceOf(MonitorState& s, int row) {
    std::lock_guard guard(s.lock);
    return s.RowDevice[row];
}

inline QString RowValueOf(MonitorState& s, int row) {
    std::lock_guard guard(s.lock);
    return s.RowValue[row];
}

inline void SetRowValue(MonitorState& s, int row, const QString& text) {
    std::lock_guard guard(s.lock);
    s.RowValue[row] = text;
}

}  // namespace morvek::output
