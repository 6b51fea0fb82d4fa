#pragma once
// Small readers of the shared record used by the output handlers. Window
// thread only.

#include <QString>

#include "app/monitor_state.h"
#include "output/output_rules.h"

namespace morvek::output {

// Said when an output is asked for while PLC1 is away and PLC2 goes on.
inline const QString kNoOutputWithoutPlc1 =
    QStringLiteral("PLC1が接続されていないため出力できません。PLC1のメーカーボタンで接続してください。");

// Said when an undo did not land or could not be made: its line is back in the history.
inline QString UndoNotMadeText(int plc, const QString& device) {
    return QStringLiteral("PLC%1 の %2 を元に戻せませんでした。出力履歴に戻します。").arg(plc).arg(device);
}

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

// The picked bit and what ENT does to it: it switches the bit on when the
// row's word as shown holds it off, and off when on, so the pick follows the
// bit while it is picked. None when no bit is picked or the row shows no word.
struct PickedBit {
    int row = 0;
    int bit = 0;  // 1..16
    bool switchOn = false;
};
inline std::optional<PickedBit> PickOf(MonitorState& s) {
    const auto name = ParseBitButtonName(s.SelectedBit);
    if (!name) return std::nullopt;
    const auto word = ParseWord(RowValueOf(s, name->row));
    if (!word) return std::nullopt;
    const int bit = static_cast<int>(name->number);
    return PickedBit{name->row, bit, (*word & BitWeight(bit)) == 0};
}

}  // namespace morvek::output
