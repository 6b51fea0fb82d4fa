// Attaches the handlers of every subsystem to their controls.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireHandlers() {
    wireCommHandlers();
    wireGridHandlers();
    wireGridRefreshHandlers();
    wireOutputHandlers();
}

void TForm2::FormKeyDown(QObject*, quint16&, QChar&, Qt::KeyboardModifiers) {}

