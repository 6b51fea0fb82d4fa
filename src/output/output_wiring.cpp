// Attaches the handlers of the outputs: bit buttons, row switches, ENT and CR.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::wireOutputHandlers() {
    onClick(Switch1, [this](QObject* s) { Switch1Click(s); });
    for (int n = 9; n <= RowCount; ++n) onClick(RowSwitch[n], [this](QObject* s) { Switch9Click(s); });
}
