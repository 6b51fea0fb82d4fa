/*
 * Fills page 1 of each maker's page set with default devices, one per row.
 */
#include "app/monitor_state.h"

void MonitorState::buildDefaultPageSets() {
    for (int n = 1; n <= RowCount; ++n) {
        if (n == 1) {
            PageSetMitsubishi[1][n] = QStringLiteral("X0");
            PageSetKeyence[1][n] = QStringLiteral("X0");
        } else {
            // Row 11 gives XA0 for Mitsubishi (hex, upper case) and X100 for Keyence, and Omron
            // gets 10.
            PageSetMitsubishi[1][n] =
                QStringLiteral("X") + QString::number(n - 1, 16).toUpper() + QStringLiteral("0");
            PageSetKeyence[1][n] = QStringLiteral("X") + QString::number(n - 1) + QStringLiteral("0");
        }
        PageSetOmron[1][n] = QString::number(n - 1);
    }
}
