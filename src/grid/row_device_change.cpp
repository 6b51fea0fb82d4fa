// A row device field's text changed (typed, filled or set by code): the row's
// device follows it, and a poll fault mark (the flag and the field's pink) is
// cleared so the row is tried anew.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::TDB1Change(QObject* Sender) {
    const int row = Sender->objectName().mid(3).toInt();
    if (row < 1 || row > RowCount) return;
    MonitorState& s = State();
    {
        std::lock_guard guard(s.lock);
        s.RowDevice[row] = TDB[row]->text();
    }
    BPU->setEnabled(true);
    BPD->setEnabled(true);
    s.Plc1Lost = 0;
    // A fault mark belonged to the text that is gone; the poll thread marks the
    // new one again if it cannot be polled either.
    TDB[row]->setFill(MonitorState::ColorWhite);
}
