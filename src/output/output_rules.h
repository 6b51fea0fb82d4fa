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

// ---- Output history lines ----------------------------------------------------

// "P1;" for a row of the first PLC, "P2;" for the second.
QString PlcPrefix(bool onPlc2);
// Bit line of bit 1..16: prefix, device, ":" and the bit index 0..15 for a
// bit switched on ("P1;D100:5"), ":!" and the index for one switched off
// ("P1;D100:!5"). Files of earlier versions hold only the first form.
QString BitLine(bool onPlc2, const QString& device, int bit, bool switchedOff = false);
// Word line: prefix, device, "-" and the value the row had before the output.
QString WordLine(bool onPlc2, const QString& device, int oldValue);
// Two-word line (a 32-bit or float value): prefix, device, "=", the device's
// word and the next word before the output, raw as the PLC holds them: "P1;D100=57920,1".
QString PairLine(bool onPlc2, const QString& device, int oldFirst, int oldSecond);

// A history line CR can act on: "P1;" or "P2;", a device, then ":" and a bit
// index 0..15 (":!" and the index: the bit was switched off), "-" and a word
// value 0..65535, or "=" and two word values separated by ",", digits only.
// Anything else (an empty line, "P1;D100:x", "P1;D100:99", "P1;D100-abc") is
// no entry.
struct HistoryEntry {
    enum class Kind { Bit, Word };
    int plc = 1;  // 1 or 2
    QString device;
    Kind kind = Kind::Bit;
    int bit = 0;       // bit lines: 1..16
    bool switchedOff = false;  // bit lines: the output cleared the bit (CR sets it again)
    int oldValue = 0;  // word lines
    // Two-word lines: the device's next word before the output (oldValue holds the device's own).
    bool twoWords = false;
    int oldValue2 = 0;
};
std::optional<HistoryEntry> ParseHistoryLine(const QString& line);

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
