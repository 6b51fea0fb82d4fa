// Esc in a text field abandons what was typed there: the field gets back the
// text it had when it was entered and the edit ends. Esc reaches CR (or the
// settings panel's キャンセル) only from outside a field, so dropping a typed
// text never undoes an output as well.

#include <QListWidget>

#include "ui/form.h"
#include "ui/widgets.h"

bool TForm2::abandonEdit(QObject* watched) {
    auto* edit = qobject_cast<StyledEdit*>(watched);
    if (!edit || edit != editEntered_ || !edit->hasFocus()) return false;
    if (edit->text() != editTextOnEnter_) edit->setText(editTextOnEnter_);
    // The edit ends where the panel keeps the focus: the file list in the
    // settings panel, ENT otherwise. The field's exit step runs now.
    const MonitorState& s = State();
    const bool anyMode = s.SetupMode == 1 || s.OpenMode == 1 || s.SaveMode == 1;
    if (anyMode && DSETP->isVisible()) ListView1->setFocus();
    else BOK->setFocus();
    return true;
}
