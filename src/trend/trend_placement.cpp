#include "trend/trend_placement.h"

#include <algorithm>

namespace morvek::trend {

namespace {

constexpr int kGap = 8;       // between the panel and a window beside it
constexpr int kCascade = 30;  // step of each further window

bool coversAny(const QRect& r, const QList<QRect>& controls) {
    return std::any_of(controls.begin(), controls.end(), [&](const QRect& c) { return r.intersects(c); });
}

}  // namespace

QRect PlaceTrendWindow(const TrendPlacement& p) {
    const QRect& s = p.screen;
    const QRect& panel = p.panel;
    // The screen beside the panel: right of it, below it, left of it, above it.
    const QRect beside[] = {
        QRect(QPoint(panel.right() + 1 + kGap, s.top()), s.bottomRight()),
        QRect(QPoint(s.left(), panel.bottom() + 1 + kGap), s.bottomRight()),
        QRect(s.topLeft(), QPoint(panel.left() - 1 - kGap, s.bottom())),
        QRect(s.topLeft(), QPoint(s.right(), panel.top() - 1 - kGap)),
    };
    for (const QRect& room : beside) {
        const QRect free = room & s;
        if (free.width() < p.smallest.width() || free.height() < p.smallest.height()) continue;
        const QSize size = p.preferred.boundedTo(free.size());
        QPoint at = free.topLeft() + QPoint(kCascade * p.opened, kCascade * p.opened);
        at.setX(std::min(at.x(), free.right() + 1 - size.width()));
        at.setY(std::min(at.y(), free.bottom() + 1 - size.height()));
        const QRect placed(at, size);
        if (!coversAny(placed, p.keepClear)) return placed;
    }
    // No room beside the panel: over the bit grid's left part, as far as it is on the screen.
    return p.gridLeft & s;
}

}  // namespace morvek::trend
