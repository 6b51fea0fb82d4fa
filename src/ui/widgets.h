#pragma once
// The styled controls of the window. Buttons, panels and edit fields paint a
// background rectangle ("Rectangle1") whose fill and stroke can be read and set,
// and buttons a caption ("Text") whose colour can be read and set.
// Window thread only.

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <cstdint>

// The fill/stroke pair shared by every styled control.
class StyleRect {
public:
    virtual ~StyleRect() = default;
    std::uint32_t fill() const { return fill_; }
    std::uint32_t stroke() const { return stroke_; }
    void setFill(std::uint32_t argb);
    void setStroke(std::uint32_t argb);
    // Keeps a copy of the fill that another thread may read.
    void setFillMirror(std::atomic<std::uint32_t>* mirror) {
        fillMirror_ = mirror;
        if (mirror) mirror->store(fill_);
    }

protected:
    StyleRect(std::uint32_t fill, std::uint32_t stroke) : fill_(fill), stroke_(stroke) {}
    virtual void styleChanged() = 0;

private:
    std::uint32_t fill_;
    std::uint32_t stroke_;
    std::atomic<std::uint32_t>* fillMirror_ = nullptr;
};

// The caption colour that reads on a fill: black on light fills, white on dark ones.
std::uint32_t readableCaptionOn(std::uint32_t fill);

// Returns the style rectangle of a button, panel or edit field, or null.
StyleRect* styleOf(QWidget* control);

class StyledButton : public QAbstractButton, public StyleRect {
    Q_OBJECT
public:
    explicit StyledButton(QWidget* parent = nullptr);
    std::uint32_t textColor() const { return textColor_; }
    void setTextColor(std::uint32_t argb);
    // A caption too wide for one line wraps (anywhere) instead of shrinking first.
    void setWrapText(bool on);
    bool wrapText() const { return wrapText_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void styleChanged() override { update(); }

private:
    std::uint32_t textColor_;
    bool wrapText_ = false;
};

class StyledPanel : public QFrame, public StyleRect {
    Q_OBJECT
public:
    explicit StyledPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void styleChanged() override { update(); }
};

class StyledEdit : public QLineEdit, public StyleRect {
    Q_OBJECT
public:
    explicit StyledEdit(QWidget* parent = nullptr);
    // A value field whose value is not current draws the stale grey over its
    // fill; the fill itself (white, or the word-in-history blue) is kept and
    // shows again when the mark goes.
    void setStale(bool stale);
    bool isStale() const { return stale_; }
    // The colour the operator sees: the stale grey while marked, else the fill.
    std::uint32_t shownFill() const;
    // A value field whose row has not been read (since the start or since its
    // device changed) draws no digits: its text is no value of the PLC. The
    // text is drawn again once the operator types into it.
    void setUnread(bool unread);
    bool isUnread() const { return unread_; }
    // Whether the field draws its text now.
    bool drawsText() const { return !unread_ || hasFocus(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void styleChanged() override { update(); }

private:
    bool stale_ = false;
    bool unread_ = false;
};

// An on/off switch. A click by the operator toggles it and emits clicked();
// setIsChecked() changes it without running the click handler.
class OnOffSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit OnOffSwitch(QWidget* parent = nullptr);
    bool isChecked() const { return QAbstractButton::isChecked(); }
    void setIsChecked(bool on) { setChecked(on); }
    QSize sizeHint() const override { return {52, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// Label whose text colour can be read and set.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);
    std::uint32_t textColor() const { return textColor_; }
    void setTextColor(std::uint32_t argb);

private:
    std::uint32_t textColor_;
};
