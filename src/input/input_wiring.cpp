// Attaches the handlers of operator input: the connection fields, the
// on-screen keypad, and the presets with their move buttons.

#include <QEvent>

#include "ui/form.h"
#include "ui/widgets.h"

namespace {

// Places the keypad and brings it to the top whenever it is shown: controls
// made after it (the PLC2 mark) would otherwise cover keys.
class RaiseWhenShown : public QObject {
public:
    // place_ is stored and called on every Show, before the keypad is raised.
    RaiseWhenShown(QObject* parent, std::function<void()> place) : QObject(parent), place_(std::move(place)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            place_();
            static_cast<QWidget*>(watched)->raise();
        }
        // Returning false lets the Show event still reach the keypad.
        return false;
    }

private:
    std::function<void()> place_;
};

}  // namespace

void TForm2::wireInputHandlers() {
    using Key = quint16;
    auto keyDown = [this](void (TForm2::*handler)(QObject*, Key&, QChar&, Qt::KeyboardModifiers)) {
        return [this, handler](QObject* s, Key& k, QChar& c, Qt::KeyboardModifiers m) { (this->*handler)(s, k, c, m); };
    };

    // Connection fields.
    onTyping(TIP, [this](QObject* s) { TIPTyping(s); });
    // TIP2 shares TIPTyping with TIP, while TP2 has its own typing handler.
    onTyping(TIP2, [this](QObject* s) { TIPTyping(s); });
    onTyping(TP, [this](QObject* s) { TPTyping(s); });
    onTyping(TP2, [this](QObject* s) { TP2Typing(s); });
    onTyping(NODE, [this](QObject* s) { NODETyping(s); });
    onTyping(SCANTIME, [this](QObject* s) { SCANTIMETyping(s); });
    onKeyDown(TIP, keyDown(&TForm2::TIPKeyDown));
    onKeyDown(TP, keyDown(&TForm2::TPKeyDown));
    onKeyDown(TIP2, keyDown(&TForm2::TIP2KeyDown));
    onKeyDown(TP2, keyDown(&TForm2::TP2KeyDown));
    onKeyDown(NODE, keyDown(&TForm2::NODEKeyDown));
    // A tap on a field that already has the focus (the window's first field
    // has it from the start, without an enter step) brings the keypad up too.
    auto tapped = [this](StyledEdit* field, void (TForm2::*enter)(QObject*), MonitorState::Flag* editing) {
        // The enter handler runs only when SKBON is checked, the field already has the focus and
        // its editing flag is 0. A tap on a field already being edited therefore does not enter it
        // again.
        if (SKBON->isChecked() && field->hasFocus() && *editing == 0) (this->*enter)(field);
    };
    MonitorState& st = State();
    // st is captured by reference to the object State() returns, so each tap reads the editing
    // flag as it is at that moment.
    onClick(TIP, [this, tapped, &st](QObject*) { tapped(TIP, &TForm2::TIPEnter, &st.EditingTIP); });
    onClick(TP, [this, tapped, &st](QObject*) { tapped(TP, &TForm2::TPEnter, &st.EditingTP); });
    onClick(NODE, [this, tapped, &st](QObject*) { tapped(NODE, &TForm2::NODEEnter, &st.EditingNODE); });
    // For TIP2 and TP2 the field's own click handler runs first, then the tap check.
    onClick(TIP2, [this, tapped, &st](QObject* s) {
        TIP2Click(s);
        tapped(TIP2, &TForm2::TIP2Enter, &st.EditingTIP2);
    });
    onClick(TP2, [this, tapped, &st](QObject* s) {
        TP2Click(s);
        tapped(TP2, &TForm2::TP2Enter, &st.EditingTP2);
    });
    onEnter(TIP, [this](QObject* s) { TIPEnter(s); });
    onEnter(TP, [this](QObject* s) { TPEnter(s); });
    onEnter(TIP2, [this](QObject* s) { TIP2Enter(s); });
    onEnter(TP2, [this](QObject* s) { TP2Enter(s); });
    onEnter(NODE, [this](QObject* s) { NODEEnter(s); });
    onEnter(SCANTIME, [this](QObject* s) { SCANTIMEEnter(s); });
    onExit(TIP, [this](QObject* s) { TIPExit(s); });
    onExit(TP, [this](QObject* s) { TPExit(s); });
    onExit(TIP2, [this](QObject* s) { TIP2Exit(s); });
    onExit(TP2, [this](QObject* s) { TP2Exit(s); });
    onExit(NODE, [this](QObject* s) { NODEExit(s); });
    onExit(SCANTIME, [this](QObject* s) { SCANTIMEExit(s); });

    // Keypad keys.
    QStringList characterKeys = {QStringLiteral("BtnX"), QStringLiteral("BtnY"), QStringLiteral("BtnW"),
                                 QStringLiteral("Btn00"), QStringLiteral("Btn000"), QStringLiteral("BtnDOL")};
    for (int d = 0; d <= 9; ++d) characterKeys << QStringLiteral("Btn%1").arg(d);
    // Btn0..Btn9 and BtnA..BtnF join the six named keys, 22 in all, and each of them goes to
    // BtnXClick.
    for (char c = 'A'; c <= 'F'; ++c) characterKeys << QStringLiteral("Btn") + QChar(c);
    for (const QString& name : characterKeys)
        onClick(control<StyledButton>(name), [this](QObject* s) { BtnXClick(s); });
    const std::pair<const char*, void (TForm2::*)(QObject*)> keys[] = {
        {"BtnHF", &TForm2::BtnHFClick}, {"BtnPD", &TForm2::BtnPDClick}, {"BBS", &TForm2::BBSClick},
        {"BENT", &TForm2::BENTClick},   {"BtnU", &TForm2::BtnUClick},   {"BtnDN", &TForm2::BtnDNClick},
        {"BtnL", &TForm2::BtnLClick},   {"BtnR", &TForm2::BtnRClick},   {"BtnCLR", &TForm2::BtnCLRClick},
    };
    for (const auto& [name, handler] : keys)
        onClick(control<StyledButton>(QString::fromLatin1(name)), [this, handler = handler](QObject* s) { (this->*handler)(s); });
    PaintKeypad();
    // The filter is a child of KEYP, so it is deleted with the keypad. It places and raises the
    // keypad each time it is shown.
    KEYP->installEventFilter(new RaiseWhenShown(KEYP, [this] { PlaceKeypad(); }));

    // Presets.
    for (int n = 1; n <= 10; ++n) {
        // All ten presets share one set of handlers. Each handler receives its sender to tell the
        // presets apart.
        onClick(BOP[n], [this](QObject* s) { BOP1Click(s); });
        onEnter(DTB[n], [this](QObject* s) { DTB1Enter(s); });
        onExit(DTB[n], [this](QObject* s) { DTB1Exit(s); });
        onKeyDown(DTB[n], keyDown(&TForm2::DTB1KeyDown));
        onTyping(DTB[n], [this](QObject* s) { DTB1Typing(s); });
    }
    // The move buttons move a focused preset (the file list's moves are theirs too).
    onClick(control<StyledButton>(QStringLiteral("BtnUp")), [this](QObject*) { MoveFocusedPreset(-1); });
    onClick(control<StyledButton>(QStringLiteral("BtnDown")), [this](QObject*) { MoveFocusedPreset(+1); });

    buildPlc2Band();
}
