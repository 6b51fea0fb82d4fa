// Attaches the handlers of every subsystem to their controls.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireHandlers() {}

void TForm2::FormKeyDown(QObject*, quint16&, QChar&, Qt::KeyboardModifiers) {}

void TForm2::stopPollThread() {}
