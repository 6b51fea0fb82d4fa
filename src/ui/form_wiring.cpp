// Attaches the handlers of every subsystem to their controls.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireHandlers() {
    wireCommHandlers();
    wireGridHandlers();
    wireGridRefreshHandlers();
    wireOutputHandlers();
    wireEntryHandlers();
    wireNavigationHandlers();
    wireInputHandlers();
}

// The window's own keys. No shortcut is bound yet: a key that reaches the
// window goes on to the focused control's default handling.
void TForm2::FormKeyDown(QObject*, quint16&, QChar&, Qt::KeyboardModifiers) {}

