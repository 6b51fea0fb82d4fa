// The window itself: construction, control lookup and the event plumbing that
// every handler relies on.

#include "ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <stdexcept>

#include "app/data_folder.h"
#include "app/data_folder_lock.h"
#include "app/write_journal.h"
#include "ui/dialogs.h"
#include "ui/speech.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

TForm2::TForm2(Options options)
    : QWidget(nullptr),
      state_(std::make_unique<MonitorState>()),
      dataDir_(options.dataDir),
      connectTimings_(options.connectTimings),
      pollTimings_(options.pollTimings),
      saveSteps_(options.saveSteps),
      staleAfter_(options.staleAfter) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("MorvekPLC FREE1.1"));
    setFixedSize(1024, 768);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(MonitorState::ColorOrange));
    setPalette(pal);
    // Tab can reach the window, a click cannot: a tap on a control that takes
    // no focus (a keypad key, X⇔Y, 0-F) leaves the focus in the field being edited.
    setFocusPolicy(Qt::TabFocus);

    if (options.dialogs) {
        dialogs_ = options.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    if (options.speech) {
        speech_ = options.speech;
    } else {
        ownSpeech_ = makePlatformSpeech();
        speech_ = ownSpeech_.get();
    }
    if (dataDir_.isEmpty()) {
        const morvek::files::DataFolder folder = morvek::files::dataFolder();
        dataDir_ = folder.path;
        // Said once: when the per-user folder is made.
        if (folder.perUser && folder.created)
            dataFolderNotice_ = QStringLiteral("設定・履歴・デバイスセットのファイルは次のフォルダに保存します:\n%1").arg(folder.path);
    }
    // A panel that only watches writes no file and may run beside the one
    // that holds the folder.
    if (!options.monitorOnly) takeDataFolder();
    journal_ = std::make_unique<morvek::files::WriteJournal>(journalPath());
    installEventFilter(this);

    buildControls();
    wireHandlers();
    SKBON->setIsChecked(options.keypadOn);
    if (options.monitorOnly) {
        state_->MonitorOnly = 1;
        showMonitorOnlyMode();
    }
    startStaleMarks();
    // The window opens with no field focused, so a field's focus always
    // begins with its enter step (the keypad, the text kept for comparing).
    setFocus();
    if (!dataFolderRefused_) dispatch([this] { FormCreate(); });
}

TForm2::~TForm2() {
    if (!closed_) stopPollThread();
    // Boxes shown from here on belong to no window: this one is going away.
    if (auto* own = dynamic_cast<QtDialogs*>(ownDialogs_.get())) own->setParent(nullptr);
    dispatch([this] { FormDestroy(); });
}

QString TForm2::settingsPath() const { return morvek::files::settingsFilePath(dataDir_); }
QString TForm2::historyPath() const { return morvek::files::historyFilePath(dataDir_); }
QString TForm2::journalPath() const { return QDir(dataDir_).filePath(QString::fromLatin1(morvek::files::kJournalFileName)); }

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------

void TForm2::registerControl(QWidget* control, const QString& name) {
    control->setObjectName(name);
    const QString key = name.toLower();
    if (controlsByName_.contains(key)) throw std::logic_error("duplicate control " + name.toStdString());
    controlsByName_.insert(key, control);
    controlNames_.append(name);
    control->installEventFilter(this);
}

QWidget* TForm2::FindComponent(const QString& name) const { return controlsByName_.value(name.toLower()); }

QStringList TForm2::controlNames() const { return controlNames_; }

void TForm2::missingControl(const QString& name) {
    throw std::logic_error("no control of that kind named " + name.toStdString());
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

bool TForm2::dispatch(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        dialogs_->showMessage(QString::fromStdString(e.what()));
    } catch (...) {
        dialogs_->showMessage(QStringLiteral("Unknown error"));
    }
    return false;
}

void TForm2::queue(std::function<void()> handler) {
    QMetaObject::invokeMethod(
        this, [this, handler = std::move(handler)] { dispatch(handler); }, Qt::QueuedConnection);
}

void TForm2::injectKey(quint16 key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != this) target = this;
    const int qtKey = vk::toQtKey(key);
    QString text;
    if (key == vk::Return) text = QStringLiteral("\r");
    else if (key == vk::Back) text = QStringLiteral("\b");
    else if (key == vk::Escape) text = QString(QChar(0x1B));
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) text = QString(QChar(key));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, text));
}

void TForm2::onClick(QWidget* control, std::function<void(QObject*)> handler) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, handler] { dispatch([&] { handler(button); }); });
    } else {
        handlers_[control].click = std::move(handler);
    }
}

void TForm2::onTyping(StyledEdit* edit, std::function<void(QObject*)> handler) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit, handler] { dispatch([&] { handler(edit); }); });
}

void TForm2::onChange(StyledEdit* edit, std::function<void(QObject*)> handler) {
    connect(edit, &QLineEdit::textChanged, this, [this, edit, handler] { dispatch([&] { handler(edit); }); });
}

void TForm2::onEnter(QWidget* control, std::function<void(QObject*)> handler) {
    handlers_[control].enter = std::move(handler);
}

void TForm2::onExit(QWidget* control, std::function<void(QObject*)> handler) {
    handlers_[control].exit = std::move(handler);
}

void TForm2::onKeyDown(QWidget* control, KeyDownHandler handler) {
    handlers_[control].keyDown = std::move(handler);
}

void TForm2::onDoubleClick(QWidget* control, std::function<void(QObject*)> handler) {
    handlers_[control].doubleClick = std::move(handler);
}

// ---------------------------------------------------------------------------
// Event routing
// ---------------------------------------------------------------------------

bool TForm2::routeKeyPress(QObject* watched, QKeyEvent* event) {
    quint16 key = vk::fromQtKey(event->key());
    QChar keyChar = event->text().isEmpty() ? QChar() : event->text().at(0);
    // Shift, and Ctrl for the few Ctrl shortcuts of the fields (Ctrl+F: a row's value format).
    const Qt::KeyboardModifiers shift = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // A handler consumes a key by setting Key to 0; a character without a
    // virtual key (a non-ASCII letter) is consumed by clearing KeyChar.
    const bool hasKey = key != 0;
    auto consumed = [&] { return hasKey ? key == 0 : keyChar.isNull(); };
    if (!hasKey && keyChar.isNull()) return false;  // modifier keys and the like

    if (key == vk::Escape && abandonEdit(watched)) return true;

    const auto it = handlers_.constFind(watched);
    if (it != handlers_.constEnd() && it->keyDown) {
        const KeyDownHandler handler = it->keyDown;
        if (!dispatch([&] { handler(watched, key, keyChar, shift); })) return true;
        if (consumed()) return true;
    }
    bool ok = true;
    if (formKeyDown_) ok = dispatch([&] { formKeyDown_(watched, key, keyChar, shift); });
    else ok = dispatch([&] { FormKeyDown(watched, key, keyChar, shift); });
    return !ok || consumed();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key that a control does not use travels on to its parents; only
        // the control that has the focus (or the window, when none has) routes it.
        QWidget* focus = QApplication::focusWidget();
        const bool isTarget = watched == focus || (watched == this && (!focus || focus->window() != this));
        if (!isTarget) return false;
        // A control that does not use a key its handlers left to it passes it
        // on to its parents, the window last. By then a handler may have taken
        // the activation away (a message box closing where no window manager
        // gives it back), so that no control has the focus: the window must not
        // route that same key again (one PageDown moved two blocks).
        if (watched == this && event == keyLeftToControl_) return false;
        const bool consumed = routeKeyPress(watched, static_cast<QKeyEvent*>(event));
        keyLeftToControl_ = watched != this && !consumed ? event : nullptr;
        // Its whole route is over before queued work runs (an injected key has no release).
        if (keyLeftToControl_) queue([this, event] {
            if (keyLeftToControl_ == event) keyLeftToControl_ = nullptr;
        });
        return consumed;
    }
    case QEvent::KeyRelease:
        keyLeftToControl_ = nullptr;
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        const bool gained = event->type() == QEvent::FocusIn;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason) return false;
        if (reason == Qt::ActiveWindowFocusReason) {
            // The window losing activation, or coming back to the control that
            // had the focus, moves nothing. A control that gains the focus as
            // the window is activated is a move: the tap that activated a
            // window no window manager had activated (a kiosk, the window
            // after a start-up message) landed on it.
            if (!gained || watched == focusOwner_) return false;
            if (QObject* previous = focusOwner_) runFocusStep(previous, false);
        }
        runFocusStep(watched, gained);
        return false;
    }
    case QEvent::MouseButtonPress:
        // A tap on the panel while a trend window is in front gives the panel
        // the keyboard back, as a window manager would (a kiosk has none).
        if (!isActiveWindow()) activateWindow();
        return false;
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || me->button() != Qt::LeftButton || !w->rect().contains(me->position().toPoint())) return false;
        const auto it = handlers_.constFind(watched);
        if (it != handlers_.constEnd() && it->click) {
            const auto handler = it->click;
            dispatch([&] { handler(watched); });
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        const auto it = handlers_.constFind(watched);
        if (it != handlers_.constEnd() && it->doubleClick) {
            const auto handler = it->doubleClick;
            dispatch([&] { handler(watched); });
        }
        return false;
    }
    default:
        return false;
    }
}

// Runs a control's enter or exit handler and keeps track of the control
// whose enter step ran last, so the window's activation can tell a move
// from a return.
void TForm2::runFocusStep(QObject* control, bool gained) {
    if (gained) {
        if (auto* edit = qobject_cast<StyledEdit*>(control)) {
            editEntered_ = edit;
            editTextOnEnter_ = edit->text();
            KeypadFreshField = edit;
            if (KEYP->isVisible()) PlaceKeypad();
        }
    }
    if (gained) focusOwner_ = control;
    else if (focusOwner_ == control) focusOwner_ = nullptr;
    const auto it = handlers_.constFind(control);
    if (it == handlers_.constEnd()) return;
    const auto handler = gained ? it->enter : it->exit;
    if (handler) dispatch([&] { handler(control); });
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    dispatch([this] { FormShow(); });
}

void TForm2::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        // A box still open (a lost connection's, say) would keep the program
        // from ending once the window is gone: it is closed with the window.
        dialogs_->closeOpenBoxes();
        dispatch([this] { FormClose(); });
        // Saved while the window is still shown, so a box about a file that
        // could not be saved appears over it.
        dispatch([this] { SaveShutdownFiles(); });
    }
    event->accept();
}

void TForm2::pause(std::chrono::milliseconds duration) {
    if (duration.count() > 0) QThread::msleep(static_cast<unsigned long>(duration.count()));
}
