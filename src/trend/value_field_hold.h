#pragma once
// Press and hold on a row's value field (mouse or touch): after kHoldTime the
// row's trend opens and the press ends there — no focus, no click, so polling
// goes on. A press released sooner, or moved away, is handed on as the press
// it was, and the click follows as usual.
//
// It watches the panel's platform window, ahead of Qt's delivery to the field:
// that delivery would already move the focus into the field on the press.
//
// Threads: window thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class QMouseEvent;
class QWidget;
class QWindow;

class ValueFieldHold : public QObject {
public:
    static constexpr std::chrono::milliseconds kHoldTime{600};

    // rowOfField: the row whose value field the widget is, else 0.
    ValueFieldHold(QWidget* panel, std::function<int(QWidget*)> rowOfField, std::function<void(int)> openTrend);
    ~ValueFieldHold() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pressHeld() const { return press_ != nullptr; }
    // Hands the held press on to the field: the focus a click gives, then the press.
    void release();
    void fire();

    QWidget* panel_;
    QPointer<QWindow> window_;
    std::function<int(QWidget*)> rowOfField_;
    std::function<void(int)> openTrend_;
    QTimer timer_;
    std::unique_ptr<QMouseEvent> press_;
    QPointer<QWidget> field_;
    int row_ = 0;
    bool replaying_ = false;
    bool swallowRelease_ = false;  // the hold opened the trend: its release ends nothing
};
