// Attaches the grid's handlers: the row device fields and the start-device field.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireGridHandlers() {
    for (int n = 1; n <= RowCount; ++n) {
        onChange(TDB[n], [this](QObject* s) { TDB1Change(s); });
    }
}
