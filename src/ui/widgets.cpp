/*
 * Paints the styled controls. Buttons, panels and edit fields each draw a rounded rectangle from
 * their StyleRect fill and stroke through paintRect, then add their own marks. The setters return
 * early when the value is unchanged and otherwise request a repaint, either through styleChanged()
 * or directly. When a fill mirror is set, setFill also stores each new fill in it.
 */
#include "ui/widgets.h"

#include <QPainter>
#include <QPaintEvent>

#include "app/monitor_state.h"

namespace {
constexpr std::uint32_t kButtonFill = 0xFFEBEBEB;
constexpr std::uint32_t kButtonStroke = 0xFF8C8C8C;
constexpr std::uint32_t kPanelFill = 0xFFFFDF9D;
constexpr std::uint32_t kPanelStroke = 0xFFFFDF9D;
constexpr std::uint32_t kEditFill = 0xFFFFFFFF;
constexpr std::uint32_t kEditStroke = 0xFF8C8C8C;
constexpr std::uint32_t kText = 0xFF000000;

QColor argb(std::uint32_t v) { return QColor::fromRgba(v); }

// The half-pixel inset puts the 1-pixel antialiased stroke on whole pixels inside the widget
// instead of across its edge.
void paintRect(QPainter& p, const QRect& r, std::uint32_t fill, std::uint32_t stroke, int radius) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(argb(stroke), 1));
    p.setBrush(argb(fill));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
}  // namespace

void StyleRect::setFill(std::uint32_t argb) {
    if (fill_ == argb) return;
    fill_ = argb;
    // The mirror gets the new fill before the repaint request, and only when the fill really
    // changed.
    if (fillMirror_) fillMirror_->store(argb);
    styleChanged();
}

void StyleRect::setStroke(std::uint32_t argb) {
    if (stroke_ == argb) return;
    stroke_ = argb;
    styleChanged();
}

std::uint32_t readableCaptionOn(std::uint32_t fill) {
    const QColor c = argb(fill);
    // Relative luminance (sRGB weights); mid-grey and lighter take black.
    const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    // Worked example: 0xFF808080 gives about 0.502 on each channel, so the luminance is about
    // 0.502 and the caption is black. 0xFF404040 gives about 0.25, so the caption is white.
    return luminance >= 0.45 ? kText : 0xFFFFFFFF;
}

// A cast is needed because StyleRect is a second base beside the widget class; a TextLabel or an
// OnOffSwitch gives null.
StyleRect* styleOf(QWidget* control) { return dynamic_cast<StyleRect*>(control); }

StyledButton::StyledButton(QWidget* parent)
    : QAbstractButton(parent), StyleRect(kButtonFill, kButtonStroke), textColor_(kText) {
    setFocusPolicy(Qt::StrongFocus);
}

void StyledButton::setWrapText(bool on) {
    wrapText_ = on;
    update();
}

void StyledButton::setTextColor(std::uint32_t argb) {
    if (textColor_ == argb) return;
    textColor_ = argb;
    update();
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor body = argb(fill());
    // darker(115) divides the brightness by 1.15 while the button is held down.
    if (isDown()) body = body.darker(115);
    paintRect(p, rect(), body.rgba(), stroke(), 4);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0, 0, 0, 90), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    }
    QColor caption = argb(textColor_);
    if (!isEnabled()) caption.setAlpha(110);
    p.setPen(caption);
    // A caption wider than the button is drawn smaller rather than cut.
    QFont f = font();
    const QRect area = rect().adjusted(3, 0, -3, 0);
    const int flags = wrapText_ ? Qt::AlignCenter | Qt::TextWrapAnywhere : Qt::AlignCenter;
    auto fits = [&] {
        const QFontMetrics m(f);
        return wrapText_ ? area.contains(m.boundingRect(area, flags, text())) : m.horizontalAdvance(text()) <= area.width();
    };
    while (f.pixelSize() > 8 && !fits()) f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.drawText(area, flags, text());
}

StyledPanel::StyledPanel(QWidget* parent) : QFrame(parent), StyleRect(kPanelFill, kPanelStroke) {
    setFocusPolicy(Qt::NoFocus);
}

void StyledPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRect(p, rect(), fill(), stroke(), 0);
}

StyledEdit::StyledEdit(QWidget* parent) : QLineEdit(parent), StyleRect(kEditFill, kEditStroke) {
    // With no frame and a transparent Base colour, only the painted rectangle shows behind the
    // text.
    setFrame(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setTextMargins(4, 0, 4, 0);
}

void StyledEdit::setStale(bool stale) {
    if (stale_ == stale) return;
    stale_ = stale;
    update();
}

void StyledEdit::setUnread(bool unread) {
    if (unread_ == unread) return;
    unread_ = unread;
    update();
}

// The stale grey replaces the fill only when painting; fill() keeps the stored colour.
std::uint32_t StyledEdit::shownFill() const { return stale_ ? MonitorState::ColorStale : fill(); }

void StyledEdit::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QLineEdit::paintEvent opens its own painter on the same
        // widget, which is why it sits in an inner scope.
        QPainter p(this);
        paintRect(p, rect(), shownFill(), hasFocus() ? 0xFF3A7BD5 : stroke(), 3);
    }
    if (drawsText()) QLineEdit::paintEvent(event);
}

OnOffSwitch::OnOffSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

void OnOffSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const qreal radius = track.height() / 2;
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(isChecked() ? QColor(0x3A, 0x7B, 0xD5) : QColor(0xD0, 0xD0, 0xD0));
    p.drawRoundedRect(track, radius, radius);
    // With the 52 x 26 hint the track is 50 x 20 at (1,3), so the knob is 16 wide. It sits at x =
    // 3 when off and at x = 51 - 16 - 2 = 33 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - d - 2 : track.left() + 2;
    p.setBrush(isEnabled() ? Qt::white : QColor(0xEE, 0xEE, 0xEE));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

TextLabel::TextLabel(QWidget* parent) : QLabel(parent), textColor_(kText) {
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, argb(textColor_));
    setPalette(pal);
}

void TextLabel::setTextColor(std::uint32_t value) {
    // There is no early return here: the palette is set again even when the colour is the same.
    textColor_ = value;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, argb(value));
    setPalette(pal);
}
