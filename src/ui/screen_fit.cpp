// Fitting the window to the screen: the panel is designed at 1024 x 768. On a
// screen whose work area (the screen without task bars, less the window's
// frame) is smaller, every control is scaled down by one factor, so nothing
// is cut off; with --fullscreen the panel takes the whole screen, without a
// frame, scaled to it and centred.

#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {

constexpr QSize kDesignSize{1024, 768};
const char* const kDesignGeometry = "morvekDesignGeometry";
const char* const kDesignPixelSize = "morvekDesignPixelSize";

int scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

}  // namespace

QRect TForm2::designRect(const QRect& design) const {
    const int left = scaled(design.left(), layoutScale_) + layoutOrigin_.x();
    const int top = scaled(design.top(), layoutScale_) + layoutOrigin_.y();
    const int right = scaled(design.left() + design.width(), layoutScale_) + layoutOrigin_.x();
    const int bottom = scaled(design.top() + design.height(), layoutScale_) + layoutOrigin_.y();
    return QRect(left, top, right - left, bottom - top);
}

// Every control lies on the window or on a panel of it; the inner parts of a
// list or a memo follow their own control.
void TForm2::applyLayoutScale(double scale, QPoint origin) {
    layoutScale_ = scale;
    layoutOrigin_ = origin;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        QWidget* parent = w->parentWidget();
        if (parent != this && !qobject_cast<StyledPanel*>(parent)) continue;
        if (w->window() != this) continue;
        QVariant design = w->property(kDesignGeometry);
        if (!design.isValid()) {
            design = w->geometry();
            w->setProperty(kDesignGeometry, design);
            w->setProperty(kDesignPixelSize, w->font().pixelSize());
        }
        const QRect d = design.toRect();
        QRect r(scaled(d.left(), scale), scaled(d.top(), scale), 0, 0);
        r.setRight(scaled(d.left() + d.width(), scale) - 1);
        r.setBottom(scaled(d.top() + d.height(), scale) - 1);
        if (parent == this) r.translate(origin);
        w->setGeometry(r);
        const int pixels = w->property(kDesignPixelSize).toInt();
        if (pixels > 0) {
            QFont f = w->font();
            f.setPixelSize(std::max(6, scaled(pixels, scale)));
            w->setFont(f);
        }
    }
}

void TForm2::fitInto(const QRect& area, const QMargins& frame, bool fullScreen) {
    if (area.isEmpty()) return;
    if (fullScreen) {
        const double scale = std::min(double(area.width()) / kDesignSize.width(),
                                      double(area.height()) / kDesignSize.height());
        const QSize used(scaled(kDesignSize.width(), scale), scaled(kDesignSize.height(), scale));
        setWindowFlag(Qt::FramelessWindowHint, true);
        setFixedSize(area.size());
        applyLayoutScale(scale, QPoint((area.width() - used.width()) / 2, (area.height() - used.height()) / 2));
        move(area.topLeft());
        return;
    }
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const double scale = std::min({1.0, double(room.width()) / kDesignSize.width(),
                                   double(room.height()) / kDesignSize.height()});
    const QSize size(scaled(kDesignSize.width(), scale), scaled(kDesignSize.height(), scale));
    setFixedSize(size);
    applyLayoutScale(scale, QPoint());
    // The frame's outer edge inside the area: where it is, if it fits there, else centred.
    const QRect outer(pos(), QSize(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()));
    if (!area.contains(outer))
        move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void TForm2::fitToScreen(bool fullScreen) {
    QScreen* screen = this->screen();
    if (!screen) return;
    QMargins frame;
    if (!fullScreen) {
        // Before the window manager has framed the window its frame is not
        // known: a title bar is allowed for until it is.
        const QWindow* handle = windowHandle();
        frame = handle && handle->isVisible() ? handle->frameMargins() : QMargins();
        if (frame.isNull()) frame = QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8, 0, 0);
    }
    fitInto(fullScreen ? screen->geometry() : screen->availableGeometry(), frame, fullScreen);
}
