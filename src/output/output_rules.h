#pragma once
// Rules of the outputs, the output history and the history pages that need no
// control: bit button names, bit weights, history line forms, and the page
// keys' block moves and page steps.
// Pure; any thread.

#include <QString>
#include <array>
#include <optional>

#include "app/monitor_state.h"
#include "grid/device_address.h"

namespace morvek::output {

inline constexpr int kMaxWord = 0xFFFF;

// "B<row>_<n>": a row 1..16 and a number after the "_"; a bit button's name
// when n is a bit 1..16.
struct RowTag {
    int row = 0;     // 1..16
    qint64 number = 0;
};
std::optional<RowTag> ParseRowTag(const QString& tag);
// A bit button name: row 1..16 and bit 1..16.
std::optional<RowTag> ParseBitButtonName(const QString& name);

// Weight of bit 1..16 (bit 1 is the least significant): 1, 2, 4, ..., 32768; 0 otherwise.
int BitWeight(int bit);

// A decimal word value 0..65535 (as a value field or a history line holds it).
std::optional<int> ParseWord(const QString& text);

// ---- History pages -------------------------------------------------------------

// The page after (down) or before the given one, wrapping 10 -> 1 and 1 -> 10;
// no value for a page outside 1..10.
std::optional<int> StepPage(int page, bool down);
// The page label's text: "P 1" .. "P 9", "P10".
QString PageLabel(int page);
// Rotates the ten pages so that `currentPage` becomes page 1, keeping their
// cyclic order. Pages 1, 0 and numbers outside 1..10 leave them as they are.
void RotatePagesToFront(PageTable<QString>& pages, int currentPage);

// The rows after one block move of the page keys with history mode off: "↓↓"
// continues after the last row's device, "↑↑" ends before the first row's.
enum class BlockMoveStatus { Moved, Nothing, NotANumber };
struct BlockMove {
    BlockMoveStatus status = BlockMoveStatus::Nothing;
    RowTable<QString> rows;  // [1..16] when Moved
};
BlockMove BlockMoveRows(grid::Maker plc1, const QString& reference, bool down);

}  // namespace morvek::output
