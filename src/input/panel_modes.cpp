// The panel modes of the settings panel: setup ("設定"), open ("開く") and save
// ("保存"). Polling stops while a mode is on; the makers selected when it began
// are connected again when it ends, unless an opened set names its own.

#include <QFileInfo>
#include <QListWidget>

#include "grid/page_store_rules.h"
#include "input/device_set_file.h"
#include "input/device_set_name.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;
// The same value that PaintKeypad uses for the keypad while a file mode is on.
constexpr std::uint32_t kModeBackground = 0xFFADE4FF;

// All six maker buttons, greyed together whenever makers are dropped.
const char* const kMakerButtons[] = {"BM", "BO", "BK", "BM2", "BO2", "BK2"};

}  // namespace

// PaintKeypad reads the mode flags from the state, so every caller sets or clears its flag before
// this call.
void TForm2::paintModeColours(bool modeOn) {
    const std::uint32_t colour = modeOn ? kModeBackground : C::ColorOrange;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(colour));
    setPalette(pal);
    PTIP2->setFill(colour);
    PaintKeypad();
}

void TForm2::rememberMakers() {
    MonitorState& s = State();
    const std::pair<C::Flag*, C::Flag*> pairs[] = {
        {&s.Plc1Mitsubishi, &s.RestorePlc1Mitsubishi}, {&s.Plc1Keyence, &s.RestorePlc1Keyence},
        {&s.Plc1Omron, &s.RestorePlc1Omron},           {&s.Plc2Mitsubishi, &s.RestorePlc2Mitsubishi},
        {&s.Plc2Keyence, &s.RestorePlc2Keyence},       {&s.Plc2Omron, &s.RestorePlc2Omron},
    };
    // This order matches `pairs` (M, K, O) and not the order of kMakerButtons.
    const char* const names[] = {"BM", "BK", "BO", "BM2", "BK2", "BO2"};
    // All restore flags are cleared first, so only the makers selected now are reconnected later.
    for (const auto& [maker, restore] : pairs) *restore = 0;
    for (int i = 0; i < 6; ++i) {
        if (*pairs[i].first != 1) continue;
        *pairs[i].second = 1;
        // Each remembered maker's button is painted yellow.
        ChangeFillColor(QString::fromLatin1(names[i]), C::ColorYellow, 0);
    }
}

// Replays the maker buttons' own click handlers. The maker flags must already be cleared, because
// a click while a PLC has a maker would disconnect it.
void TForm2::reconnectMakers() {
    MonitorState& s = State();
    if (s.RestorePlc1Mitsubishi == 1) BMClick(BM);
    if (s.RestorePlc1Keyence == 1) BKClick(BK);
    if (s.RestorePlc1Omron == 1) BOClick(BO);
    if (s.RestorePlc2Mitsubishi == 1) BMClick(BM2);
    if (s.RestorePlc2Keyence == 1) BKClick(BK2);
    if (s.RestorePlc2Omron == 1) BOClick(BO2);
}

void TForm2::dropMakers() {
    MonitorState& s = State();
    // Nothing is dropped when PLC1 has no maker, and PLC2's flags then stay as they are.
    if (!s.plc1HasMaker()) return;
    s.clearPlc1Makers();
    s.clearPlc2Makers();
    for (const char* name : kMakerButtons) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
}

// Takes in Switch1 and the switches of rows 9..RowCount. Each checked switch is unchecked and its
// click handler run, so the off state takes effect. disableChecked disables only those that were
// on, disableAll disables every one of them, and the value fields of rows 9..RowCount are painted
// white.
void TForm2::unswitchRows9To16(bool disableChecked, bool disableAll) {
    std::vector<OnOffSwitch*> switches{Switch1};
    for (int n = 9; n <= RowCount; ++n) switches.push_back(RowSwitch[n]);
    for (OnOffSwitch* sw : switches) {
        if (sw->isChecked()) {
            sw->setIsChecked(false);
            if (sw == Switch1) Switch1Click(sw);
            else Switch9Click(sw);
            if (disableChecked) sw->setEnabled(false);
        }
        if (disableAll) sw->setEnabled(false);
    }
    for (int n = 9; n <= RowCount; ++n) ChangeFillColor(QStringLiteral("TD%1").arg(n), C::ColorWhite, 0);
}

// The rows go into the page shown; before any page was chosen that is page 1.
void TForm2::saveRowsIntoCurrentPage() {
    MonitorState& s = State();
    const int page = morvek::grid::IsPageNumber(s.CurrentPage) ? int(s.CurrentPage) : 1;
    for (int n = 1; n <= RowCount; ++n) s.PageDevices[page][n] = TDB[n]->text();
}

// Toggles the settings panel: with SetupMode 0 it enters the panel, otherwise it leaves it (the 完了
// caption).
void TForm2::DSETClick(QObject*) {
    MonitorState& s = State();
    if (s.SetupMode == 0) {
        s.SetupMode = 1;
        paintModeColours(true);
        s.Monitoring = 0;
        ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
        if (!s.plc1HasMaker()) {
            // PLC2 keeps its maker, so leaving the settings connects it again.
            s.clearPlc1Makers();
            for (const char* name : {"BM", "BO", "BK"}) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
        }
        ListDeviceSetsInFolder();
        DSETP->show();
        DOPEN->setEnabled(true);
        DSAVE->setEnabled(true);
        ListView1->setCurrentRow(0);
        ListView1->setFocus();
        if (SINB->isChecked()) Panel18->hide();
        if (s.PlcSwapped == 1) PLC12Click(PLC12);
        DSET->setText(QStringLiteral("完了"));
        SW21->setEnabled(true);
        // Setup disables all the switches of rows 9..16, while open and save disable only those
        // that were on; the makers are remembered after this.
        unswitchRows9To16(false, true);
        rememberMakers();
        ListView1->setFocus();
        return;
    }

    ChangeFillColor(QStringLiteral("BtnADD"), C::ColorGrey, 0);
    // Leaving replaces the set remembered on entry with the makers selected now, without the
    // yellow painting of rememberMakers.
    s.RestorePlc1Mitsubishi = s.Plc1Mitsubishi.load();
    s.RestorePlc1Keyence = s.Plc1Keyence.load();
    s.RestorePlc1Omron = s.Plc1Omron.load();
    s.RestorePlc2Mitsubishi = s.Plc2Mitsubishi.load();
    s.RestorePlc2Keyence = s.Plc2Keyence.load();
    s.RestorePlc2Omron = s.Plc2Omron.load();
    s.SetupMode = 0;
    paintModeColours(false);
    DSETP->hide();
    DSAVE->setEnabled(true);
    if (SINB->isChecked()) Panel18->show();
    DSET->setText(QStringLiteral("設定"));

    const QString lastHost = s.Link1.host();
    // The PLC1 address text is compared with the host of the current link.
    if (TIP->text() != lastHost) {
        // Another PLC was given: nothing of the old one is connected again.
        Label11->clear();
        s.PlcSwapped = 0;
        s.clearPlc1Makers();
        s.clearPlc2Makers();
        for (C::Flag* f : {&s.RestorePlc1Mitsubishi, &s.RestorePlc1Keyence, &s.RestorePlc1Omron,
                           &s.RestorePlc2Mitsubishi, &s.RestorePlc2Keyence, &s.RestorePlc2Omron})
            *f = 0;
        for (const char* name : kMakerButtons) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
    } else {
        // Each PLC that has a maker is chosen again from scratch: a maker
        // button pressed while its PLC has a maker would disconnect it.
        const bool plc2HasMaker = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;
        if (s.plc1HasMaker() || plc2HasMaker) {
            s.clearPlc1Makers();
            s.clearPlc2Makers();
            // The address and port texts of the two PLCs are exchanged back before the pause and
            // the reconnection.
            if (s.PlcSwapped == 1) {
                const QString host = TIP->text(), port = TP->text();
                TIP->setText(TIP2->text());
                TP->setText(TP2->text());
                TIP2->setText(host);
                TP2->setText(port);
                s.PlcSwapped = 0;
                pause(connectTimings_.settle);
            }
            for (const char* name : kMakerButtons) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
        }
        // With no restore flag set, as after rememberMakers found no maker, nothing is
        // reconnected.
        reconnectMakers();
    }
    BOK->setFocus();
    // Monitoring resumes only after the makers have been handled.
    s.Monitoring = 1;
}

void TForm2::DOPENClick(QObject*) {
    MonitorState& s = State();
    // A second press while open mode is on does nothing.
    if (s.OpenMode == 1) return;
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    DSET->setEnabled(false);
    ListDeviceSetsInFolder();
    ListView1->setCurrentRow(0);
    // BtnADD is shown as usable when a name is already in Edit1.
    if (!Edit1->text().isEmpty()) ChangeFillColor(QStringLiteral("BtnADD"), C::ColorPaleBlue, 0);
    // Outside the settings panel, the page buttons are disabled; they are enabled again on cancel.
    if (s.SetupMode == 0) {
        for (StyledButton* b : {BPU, BPD, BUT, BDT}) b->setEnabled(false);
        if (!s.plc1HasMaker()) {
            s.clearPlc1Makers();
            s.clearPlc2Makers();
            for (const char* name : kMakerButtons) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
        }
    }
    if (SINB->isChecked()) Panel18->hide();
    s.OpenMode = 1;
    paintModeColours(true);
    DSETP->show();
    DSET->setText(QStringLiteral("完了"));
    control<StyledButton>(QStringLiteral("BtnAdd"))->setText(QStringLiteral("開く"));
    // Maker buttons stay disabled throughout open mode; BtnAddClick and BCANClick enable them
    // again.
    for (const char* name : {"DOPEN", "DSAVE", "OutDel", "BM", "BM2", "BK", "BK2", "BO", "BO2"})
        control<StyledButton>(QString::fromLatin1(name))->setEnabled(false);
    unswitchRows9To16(true, false);
    rememberMakers();
    ListView1->setFocus();
}

// Something to save: a device in the grid (the save step stores the grid
// into the current page) or in any stored page.
bool TForm2::anyDeviceToSave() {
    MonitorState& s = State();
    for (int n = 1; n <= RowCount; ++n)
        if (!TDB[n]->text().isEmpty()) return true;
    for (int p = 1; p <= PageCount; ++p)
        for (int n = 1; n <= RowCount; ++n)
            if (!s.PageDevices[p][n].isEmpty()) return true;
    return false;
}

void TForm2::DSAVEClick(QObject*) {
    MonitorState& s = State();
    // A second press while save mode is on does nothing, and an empty grid and page store leave
    // every state as it was.
    if (s.SaveMode == 1) return;
    if (!anyDeviceToSave()) {
        dialogs().showMessage(QStringLiteral("保存するデバイスがありません。"));
        return;
    }
    for (StyledButton* b : {BM, BM2, BK, BK2, BO, BO2}) b->setEnabled(false);
    if (!SW21->isChecked()) SW21->setIsChecked(true);
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    if (!Edit1->text().isEmpty()) ChangeFillColor(QStringLiteral("BtnADD"), C::ColorPaleBlue, 0);
    if (s.SetupMode == 0) {
        for (StyledButton* b : {BPU, BPD, BUT, BDT}) b->setEnabled(false);
        if (!s.plc1HasMaker()) {
            s.clearPlc1Makers();
            s.clearPlc2Makers();
            for (const char* name : kMakerButtons) ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
        }
    }
    if (SINB->isChecked()) Panel18->hide();
    DSET->setEnabled(false);
    s.SaveMode = 1;
    paintModeColours(true);
    DSETP->show();
    ListDeviceSetsInFolder();
    ListView1->setCurrentRow(0);
    DSET->setText(QStringLiteral("完了"));
    auto* btnAdd = control<StyledButton>(QStringLiteral("BtnAdd"));
    btnAdd->setText(QStringLiteral("保存"));
    for (const char* name : {"DSAVE", "DOPEN", "OutDel"}) control<StyledButton>(QString::fromLatin1(name))->setEnabled(false);
    unswitchRows9To16(true, false);
    rememberMakers();
    ListView1->setFocus();
}

void TForm2::BCANClick(QObject*) {
    MonitorState& s = State();
    pause(connectTimings_.settle);
    control<StyledButton>(QStringLiteral("BtnAdd"))->setText(QStringLiteral("追加"));
    ChangeFillColor(QStringLiteral("BtnADD"), C::ColorGrey, 0);
    // Read before the flags are cleared, so the button handling below knows whether an open or
    // save was cancelled.
    const bool fileMode = s.OpenMode == 1 || s.SaveMode == 1;
    s.OpenMode = 0;
    s.SaveMode = 0;
    for (const char* name : {"DSAVE", "DOPEN", "OutDel", "BM", "BM2", "BK", "BK2", "BO", "BO2", "DSET"})
        control<StyledButton>(QString::fromLatin1(name))->setEnabled(true);
    // The page buttons come back only where DOPENClick or DSAVEClick disabled them; BUT and BDT
    // only while SW21 is off.
    if (s.SetupMode == 0 && fileMode) {
        BPU->setEnabled(true);
        BPD->setEnabled(true);
        if (!SW21->isChecked()) {
            BUT->setEnabled(true);
            BDT->setEnabled(true);
        }
    }
    if (s.SetupMode == 1) {
        // The keypad is repainted because the file flags are now 0 while SetupMode still keeps it
        // pale blue.
        PaintKeypad();
        // Cancelling an open or save begun in the settings panel goes back to
        // the panel; cancelling the panel itself leaves it as 完了 does.
        if (!fileMode) DSETClick(DSET);
        return;
    }
    paintModeColours(false);
    DSETP->hide();
    DSET->setText(QStringLiteral("設定"));
    SW21->setEnabled(true);
    if (SINB->isChecked()) Panel18->show();
    // Any makers are dropped before the makers remembered when the mode began are reconnected.
    dropMakers();
    reconnectMakers();
    BOK->setFocus();
}

void TForm2::BtnAddClick(QObject*) {
    // AddBusy refuses a nested press, and the Release destructor clears it again on every return
    // path.
    if (AddBusy) return;
    AddBusy = true;
    struct Release {
        bool& busy;
        ~Release() { busy = false; }
    } release{AddBusy};

    namespace ds = morvek::deviceset;
    MonitorState& s = State();
    auto* btnAdd = control<StyledButton>(QStringLiteral("BtnAdd"));
    for (const char* name : {"OutDel", "BM", "BM2", "BK", "BK2", "BO", "BO2"})
        control<StyledButton>(QString::fromLatin1(name))->setEnabled(true);

    // Shared by the open and save paths once their file step has succeeded.
    auto endFileMode = [&] {
        DOPEN->setEnabled(true);
        DSAVE->setEnabled(true);
        DSET->setEnabled(true);
        btnAdd->setText(QStringLiteral("追加"));
        ChangeFillColor(QStringLiteral("BtnADD"), C::ColorGrey, 0);
        if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
    };

    if (s.OpenMode == 1) {
        pause(connectTimings_.settle);
        if (Edit1->text().isEmpty()) {
            dialogs().showMessage(QStringLiteral("開く項目を選択してください。"));
            return;
        }
        // Nothing changes unless the whole file can be applied.
        const auto set = readDeviceSet(Edit1->text());
        // A file that cannot be read leaves open mode on.
        if (!set) return;
        s.DeviceSetName = ds::checkName(Edit1->text()).name;
        Label11->setText(s.DeviceSetName);
        endFileMode();
        if (s.SetupMode == 0) {
            paintModeColours(false);
            SW21->setEnabled(true);
            DSET->setText(QStringLiteral("設定"));
            DSETP->hide();
            s.PlcSwapped = 0;
            ChangeFillColor(QStringLiteral("PLC12"), C::ColorGrey, 0);
            // SW21 is turned back on when the flag was set, and the flag is cleared.
            if (s.HistoryModeBeforeSwap == 1) {
                s.HistoryModeBeforeSwap = 0;
                SW21->setIsChecked(true);
            }
        }
        // The makers are dropped before the set is applied, and unlike the save path no
        // reconnectMakers call follows.
        dropMakers();
        ChangeFillColor(QStringLiteral("BtnADD"), C::ColorGrey, 0);
        applyDeviceSet(*set);
        s.OpenMode = 0;
        // Repainted after OpenMode is cleared, so the keypad shows the colour of the mode that
        // remains.
        PaintKeypad();
        ListView1->setFocus();
        return;
    }

    if (s.SaveMode == 1) {
        pause(connectTimings_.settle);
        // The grid and pages are stored before the name checks, so a refused save has still
        // updated the page store.
        saveRowsIntoCurrentPage();
        StorePagesForMaker();
        if (Edit1->text().isEmpty()) {
            dialogs().showMessage(QStringLiteral("保存する項目を選択、または入力してください。"));
            return;
        }
        const ds::NameCheck name = ds::checkName(Edit1->text());
        if (!name.ok()) {
            dialogs().showMessage(ds::nameProblemMessage(name));
            return;
        }
        if (!dialogs().askYesNo(name.name + QStringLiteral("を保存しますか？"))) return;
        // The name is set before SaveDeviceSet and put back when the save fails.
        const QString previousName = s.DeviceSetName;
        s.DeviceSetName = name.name;
        if (!SaveDeviceSet()) {
            // The message is shown; the old file, the label and the list stay.
            s.DeviceSetName = previousName;
            return;
        }
        Label11->setText(name.name);
        endFileMode();
        if (s.SetupMode == 0) {
            DSET->setText(QStringLiteral("設定"));
            paintModeColours(false);
            DSETP->hide();
        }
        dropMakers();
        s.SaveMode = 0;
        PaintKeypad();
        reconnectMakers();
        BOK->setFocus();
        // Saving over a set that is already listed adds no second list entry.
        if (![&] {
                for (int i = 0; i < ListView1->count(); ++i)
                    if (ListView1->item(i)->text() == name.name) return true;
                return false;
            }())
            AddFileListItem(name.name);
        return;
    }

    // Setup mode: a new set.
    if (!s.plc1HasMaker()) {
        dialogs().showMessage(QStringLiteral("PLCを選択してデバイスを入力してください。"));
        return;
    }
    if (Edit1->text().isEmpty()) {
        dialogs().showMessage(QStringLiteral("追加するファイル名を入力してください。"));
        return;
    }
    const ds::NameCheck name = ds::checkName(Edit1->text());
    if (!name.ok()) {
        dialogs().showMessage(ds::nameProblemMessage(name));
        return;
    }
    bool listed = false;
    for (int i = 0; i < ListView1->count(); ++i)
        if (ListView1->item(i)->text() == name.name) listed = true;
    // A set saved in an earlier run is not in the list yet: the folder counts too.
    if (listed || QFileInfo::exists(deviceSetPath(name.name))) {
        dialogs().showMessage(QStringLiteral("項目に同じファイル名があります"));
        return;
    }
    // The grid goes into the current page before the set is written.
    saveRowsIntoCurrentPage();
    const QString previousName = s.DeviceSetName;
    s.DeviceSetName = name.name;
    if (!SaveDeviceSet()) {
        s.DeviceSetName = previousName;
        return;
    }
    AddFileListItem(name.name);
    Label11->setText(name.name);
}
