#pragma once

// Names of the grid's composed controls ("B<row>_<bit>", "TDB<row>",
// "TD<row>") and the colours and weights that go with a row and a bit.
// Pure, any thread.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#include "app/monitor_state.h"

namespace morvek::grid {

struct BitButtonRef {
    int row = 0;  // 1..16
    int bit = 0;  // 1..16, bit 1 is the least significant
};

// "B<row>_<bit>" with row and bit 1..16 (either case); anything else is none.
inline std::optional<BitButtonRef> ParseBitButtonName(const QString& name) {
    if (name.size() < 4 || name.front().toUpper() != u'B') return std::nullopt;
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 2) return std::nullopt;
    bool rowOk = false;
    bool bitOk = false;
    const int row = name.mid(1, underscore - 1).toInt(&rowOk);
    const int bit = name.mid(underscore + 1).toInt(&bitOk);
    if (!rowOk || !bitOk || row < 1 || row > RowCount || bit < 1 || bit > RowCount) return std::nullopt;
    return BitButtonRef{row, bit};
}

inline QString BitButtonName(int row, int bit) { return QStringLiteral("B%1_%2").arg(row).arg(bit); }

// Colour of a bit that is off: grey in odd rows, white in even rows.
inline std::uint32_t OffColour(int row) {
    return row % 2 == 1 ? MonitorState::ColorGrey : MonitorState::ColorWhite;
}

// Ctrl + this key in a row's value or device field steps the row's value format.
inline constexpr quint16 kFormatKey = 'F';

// Weight of bit 1..16: 1, 2, 4 .. 32768.
inline int BitWeight(int bit) { return 1 << (bit - 1); }

// The row of a composed field name: the number after `prefix` ("TDB", "TD"),
// or 0 when it is not 1..16.
inline int RowOfField(const QObject* field, QStringView prefix) {
    if (!field) return 0;
    const QString name = field->objectName();
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) return 0;
    bool ok = false;
    const int row = name.mid(prefix.size()).toInt(&ok);
    return ok && row >= 1 && row <= RowCount ? row : 0;
}

}  // namespace morvek::grid
