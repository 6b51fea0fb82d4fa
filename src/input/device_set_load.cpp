// Opening a device set: the file is read and checked whole before anything of
// it is applied, then the pages, both PLCs' fields and the switches are set
// and the makers the set names are connected.

#include <QDir>

#include "input/device_set_file.h"
#include "input/device_set_name.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

std::optional<morvek::deviceset::LoadedSet> TForm2::readDeviceSet(const QString& rawName) {
    namespace ds = morvek::deviceset;
    const ds::NameCheck name = ds::checkName(rawName);
    if (!name.ok()) {
        dialogs().showMessage(ds::nameProblemMessage(name));
        return std::nullopt;
    }
    const ds::LoadResult result = ds::readFile(deviceSetPath(name.name));
    if (result.outcome != ds::LoadOutcome::Loaded) {
        const QString message = ds::loadProblemMessage(ds::fileNameOf(name.name), result);
        if (!message.isEmpty()) dialogs().showMessage(message);
        return std::nullopt;
    }
    return result.set;
}

bool TForm2::LoadDeviceSet() {
    ChangeFillColor(QStringLiteral("BtnADD"), MonitorState::ColorGrey, 0);
    const auto set = readDeviceSet(State().DeviceSetName);
    if (set) {
        applyDeviceSet(*set);
    } else {
        RefreshPresetButtons();
        MonitorState& s = State();
        if (s.SetupMode == 0 && (s.OpenMode == 1 || s.SaveMode == 1)) {
            BPU->setEnabled(true);
            BPD->setEnabled(true);
            if (!SW21->isChecked()) {
                BUT->setEnabled(true);
                BDT->setEnabled(true);
            }
        }
    }
    return set.has_value();
}

void TForm2::applyDeviceSet(const morvek::deviceset::LoadedSet& set) {
    MonitorState& s = State();
    FOpsvs.clear();

    // Pages, into the page set of the maker the set names too.
    PageTable<QString>* makerSet = set.plc1Maker == u"BM"   ? &s.PageSetMitsubishi
                                   : set.plc1Maker == u"BK" ? &s.PageSetKeyence
                                   : set.plc1Maker == u"BO" ? &s.PageSetOmron
                                                            : nullptr;
    for (int page = 1; page <= PageCount; ++page)
        for (int row = 1; row <= RowCount; ++row) {
            s.PageDevices[page][row] = set.pages[page][row];
            if (makerSet) (*makerSet)[page][row] = set.pages[page][row];
        }
    if (set.plc2Rows) {
        s.Plc2RowDeviceCopy = *set.plc2Rows;
        for (int row = 9; row <= RowCount; ++row) s.Plc2RowDevice[row] = s.Plc2RowDeviceCopy[row - 8];
    }

    // PLC1: address, port and transport, then its maker connects with them.
    if (set.plc1Host) TIP->setText(*set.plc1Host);
    if (set.plc1Port) TP->setText(*set.plc1Port);
    if (set.tcp1On) TCP1->setIsChecked(*set.tcp1On);
    if (set.plc1Maker == u"BM") BMClick(BM);
    else if (set.plc1Maker == u"BK") BKClick(BK);
    else if (set.plc1Maker == u"BO") BOClick(BO);

    // PLC2 likewise.
    if (set.plc2Host) TIP2->setText(*set.plc2Host);
    if (set.plc2Port) TP2->setText(*set.plc2Port);
    if (set.tcp2On) TCP2->setIsChecked(*set.tcp2On);
    const QString plc2Maker = set.plc2Maker.value_or(QString());
    if (plc2Maker == u"BM2") BMClick(BM2);
    else if (plc2Maker == u"BK2") BKClick(BK2);
    else if (plc2Maker == u"BO2") BOClick(BO2);
    else {
        Switch1->setEnabled(false);
        for (int n = 9; n <= RowCount; ++n) RowSwitch[n]->setEnabled(false);
    }

    if (set.sinbOn) {
        SINB->setEnabled(true);
        if (s.plc1HasMaker() && s.SetupMode == 0) {
            SINB->setIsChecked(*set.sinbOn);
            Panel18->setVisible(*set.sinbOn);
        }
    }

    // The rows show their values as the set keeps them; an older set, every row as U16.
    ApplyFormatLine(set.formatLine);

    // Page 1 of the set is shown, in history mode.
    pause(connectTimings_.settle);
    SW21->setIsChecked(true);
    BOK->setFocus();
    s.CurrentPage = 1;
    LBR3->setText(QStringLiteral("P 1"));
    RefreshPageMark();
    BPU->setEnabled(true);
    BPD->setEnabled(true);
    for (int n = 1; n <= RowCount; ++n) {
        const QString device = s.PageDevices[1][n];
        TDB[n]->setText(device);
        std::lock_guard guard(s.lock);
        s.RowDevice[n] = device;
    }
    // The rows the set routes to PLC2 go there again once PLC2 has a maker.
    const bool plc2Chosen = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;
    if (set.plc2Rows && plc2Chosen)
        for (int row = 9; row <= RowCount; ++row) {
            if (s.Plc2RowDevice[row].isEmpty() || s.RowOnPlc2[row] == 1 || !RowSwitch[row]->isEnabled()) continue;
            RowSwitch[row]->setIsChecked(true);
            Switch9Click(RowSwitch[row]);
            OperatorRouted();
        }

    if (s.plc1HasMaker()) {
        bool bothEnds = false;
        {
            std::lock_guard guard(s.lock);
            bothEnds = !s.RowDevice[1].isEmpty() && !s.RowDevice[RowCount].isEmpty();
        }
        if (bothEnds) s.Monitoring = 1;
    } else {
        // The operator sees which makers the set wants.
        if (set.plc1Maker != morvek::deviceset::kNoMaker)
            ChangeFillColor(set.plc1Maker, MonitorState::ColorYellow, 0);
        if (plc2Maker == u"BM2" || plc2Maker == u"BK2" || plc2Maker == u"BO2")
            ChangeFillColor(plc2Maker, MonitorState::ColorYellow, 0);
        TDB0->setText(TDB[1]->text());
    }

    RefreshPresetButtons();
    if (s.SetupMode == 0 && (s.OpenMode == 1 || s.SaveMode == 1)) {
        BPU->setEnabled(true);
        BPD->setEnabled(true);
        if (!SW21->isChecked()) {
            BUT->setEnabled(true);
            BDT->setEnabled(true);
        }
    }
}
