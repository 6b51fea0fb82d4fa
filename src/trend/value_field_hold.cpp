#include "trend/value_field_hold.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

ValueFieldHold::ValueFieldHold(QWidget* panel, std::function<int(QWidget*)> rowOfField,
                               std::function<void(int)> openTrend)
    : QObject(panel), panel_(panel), rowOfField_(std::move(rowOfField)), openTrend_(std::move(openTrend)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kHoldTime);
    connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
    // The platform window exists once the panel is shown.
    panel_->installEventFilter(this);
}

ValueFieldHold::~ValueFieldHold() = default;

void ValueFieldHold::release() {
    timer_.stop();
    std::unique_ptr<QMouseEvent> press = std::move(press_);
    if (!press || !field_ || !window_) return;
    // A press the platform delivers gives the field the focus first; a press
    // handed on by hand does not, so it is given here as a click gives it.
    if (field_->isEnabled() && (field_->focusPolicy() & Qt::ClickFocus)) field_->setFocus(Qt::MouseFocusReason);
    replaying_ = true;
    QCoreApplication::sendEvent(window_, press.get());
    replaying_ = false;
}

void ValueFieldHold::fire() {
    press_.reset();
    swallowRelease_ = true;
    const int row = row_;
    if (openTrend_) openTrend_(row);
}

bool ValueFieldHold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_) {
        if (event->type() == QEvent::Show && !window_ && panel_->windowHandle()) {
            window_ = panel_->windowHandle();
            window_->installEventFilter(this);
        }
        return false;
    }
    if (watched != window_ || replaying_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (pressHeld()) release();  // a second button: the first press was no hold
        swallowRelease_ = false;
        if (me->button() != Qt::LeftButton) return false;
        QWidget* target = panel_->childAt(me->position().toPoint());
        const int row = target && target->isEnabled() ? rowOfField_(target) : 0;
        if (row == 0) return false;
        field_ = target;
        row_ = row;
        press_.reset(static_cast<QMouseEvent*>(me->clone()));
        timer_.start();
        return true;
    }
    case QEvent::MouseMove: {
        if (!pressHeld()) return false;
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPointF moved = me->position() - press_->position();
        if (moved.manhattanLength() >= QApplication::startDragDistance()) release();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double click: the field sees both presses in order.
        if (pressHeld()) release();
        return false;
    case QEvent::MouseButtonRelease:
        if (pressHeld()) {
            release();
            return false;
        }
        if (swallowRelease_) {
            swallowRelease_ = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}
