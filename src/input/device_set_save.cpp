// Saving the current state as a device set.

#include <QDir>

#include "input/device_set_file.h"
#include "input/device_set_name.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

// The state as a set: the maker flags are tested Mitsubishi, Keyence, Omron.
morvek::deviceset::DeviceSet currentDeviceSet(TForm2& f) {
    MonitorState& s = f.State();
    morvek::deviceset::DeviceSet set;
    set.pages = s.PageDevices;
    set.plc1Host = f.TIP->text();
    set.plc1Port = f.TP->text();
    set.plc1Maker = s.Plc1Mitsubishi == 1 ? QStringLiteral("BM")
                    : s.Plc1Keyence == 1  ? QStringLiteral("BK")
                    : s.Plc1Omron == 1    ? QStringLiteral("BO")
                                          : morvek::deviceset::kNoMaker;
    set.plc2Host = f.TIP2->text();
    set.plc2Port = f.TP2->text();
    set.plc2Maker = s.Plc2Mitsubishi == 1 ? QStringLiteral("BM2")
                    : s.Plc2Keyence == 1  ? QStringLiteral("BK2")
                    : s.Plc2Omron == 1    ? QStringLiteral("BO2")
                                          : morvek::deviceset::kNoMaker;
    set.sinbOn = f.SINB->isChecked();
    set.tcp1On = f.TCP1->isChecked();
    set.tcp2On = f.TCP2->isChecked();
    set.plc2Rows = s.Plc2RowDeviceCopy;
    set.formatLine = f.FormatLineOfRows();
    // PLC2's devices of rows 9..16 are those of the rows routed to it, so
    // opening the set routes the same rows again; a row on PLC1 keeps none.
    if (s.PlcSwapped == 0)
        for (int row = 9; row <= RowCount; ++row)
            set.plc2Rows[row - 8] = s.RowOnPlc2[row] == 1         ? f.TDB[row]->text()
                                    : s.RowRoutedByOperator[row] == 1 ? s.Plc2RowDevice[row]
                                                                      : QString();
    return set;
}

}  // namespace

QString TForm2::deviceSetPath(const QString& name) const {
    return QDir(dataDir()).filePath(morvek::deviceset::fileNameOf(name));
}

bool TForm2::SaveDeviceSet() {
    namespace ds = morvek::deviceset;
    MonitorState& s = State();
    // A panel that only watches writes no file.
    if (!writesFiles()) {
        dialogs().showMessage(QStringLiteral("監視専用のパネルはファイルを保存しません。"));
        return false;
    }
    const ds::NameCheck name = ds::checkName(s.DeviceSetName);
    if (!name.ok()) {
        dialogs().showMessage(ds::nameProblemMessage(name));
        return false;
    }
    ChangeFillColor(QStringLiteral("BtnADD"), MonitorState::ColorGrey, 0);

    FOpsvs = ds::compose(currentDeviceSet(*this));
    const QString path = deviceSetPath(name.name);
    const QString error = morvek::files::writeLinesAtomic(path, FOpsvs, saveSteps());
    if (!error.isEmpty())
        dialogs().showMessage(QStringLiteral("%1 を保存できませんでした。\n%2").arg(ds::fileNameOf(name.name), error));

    if (s.SetupMode == 0 && (s.OpenMode == 1 || s.SaveMode == 1)) {
        BPU->setEnabled(true);
        BPD->setEnabled(true);
        if (!SW21->isChecked()) {
            BUT->setEnabled(true);
            BDT->setEnabled(true);
        }
    }
    return error.isEmpty();
}
