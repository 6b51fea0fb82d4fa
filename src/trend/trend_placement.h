#pragma once
// Where a trend window opens. Beside the panel when the screen has room for
// it there; otherwise over the left part of the panel's bit grid only, so it
// never covers ENT, CR, STOP, the arrow and page keys or the keypad, which the
// operator needs while he watches (a kiosk has no title bar to move it away).
// Pure geometry, screen coordinates.

#include <QList>
#include <QRect>
#include <QSize>

namespace morvek::trend {

struct TrendPlacement {
    QRect screen;           // the screen's available area
    QRect panel;            // the panel window
    QList<QRect> keepClear; // the panel's output controls
    QRect gridLeft;         // the left part of the bit grid
    QSize preferred{900, 720};
    QSize smallest{640, 480};  // a window beside the panel at least this large
    int opened = 0;         // trend windows open already: each further one a step down and right
};

QRect PlaceTrendWindow(const TrendPlacement& p);

}  // namespace morvek::trend
