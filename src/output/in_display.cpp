// The large "IN" display and the file-name label.

#include "ui/form.h"
#include "ui/widgets.h"

void TForm2::SINBClick(QObject*) {
    const MonitorState& s = State();
    Panel18->setVisible(SINB->isChecked() && s.SetupMode == 0 && s.OpenMode == 0 && s.SaveMode == 0);
}

void TForm2::INBitLDblClick(QObject*) {
    if (!SINB->isChecked() || State().SetupMode == 1) return;
    SINB->setIsChecked(false);
    Panel18->setVisible(false);
}

// The name of the device list loaded last stays while a PLC is connected.
void TForm2::Label11Click(QObject*) {
    if (!State().plc1HasMaker()) Label11->clear();
}
