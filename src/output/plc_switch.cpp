// The PLC switch "PLC切替": PLC2 is shown and served in PLC1's place, and back.
// Without a PLC1 maker it only exchanges the two PLCs' addresses and ports.

#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

// Swaps the two fields' texts through a copy, so neither text is lost; used for the address and
// port pairs.
void exchangeTexts(StyledEdit* a, StyledEdit* b) {
    const QString text = a->text();
    a->setText(b->text());
    b->setText(text);
}

}  // namespace

namespace {

// Returns the first of a PLC's three maker flags that equals 1, checked Mitsubishi, Keyence, Omron
// in that order, as 'M', 'K' or 'O', and 0 when none is set; for example Keyence and Omron both at
// 1 give 'K'.
char makerLetter(MonitorState::Flag& mitsubishi, MonitorState::Flag& keyence, MonitorState::Flag& omron) {
    return mitsubishi == 1 ? 'M' : keyence == 1 ? 'K' : omron == 1 ? 'O' : 0;
}

}  // namespace

// Returns true only when PLC1 now has PLC2's old maker letter and PLC2 has PLC1's old one; any
// other result, including a PLC left with no maker, is undone and returns false.
bool TForm2::exchangeRoles() {
    MonitorState& s = State();
    const char a = makerLetter(s.Plc1Mitsubishi, s.Plc1Keyence, s.Plc1Omron);
    const char b = makerLetter(s.Plc2Mitsubishi, s.Plc2Keyence, s.Plc2Omron);
    // Captured before any swap, so a failed exchange can restore each PLC's own address, port and
    // transport.
    const QString tip = TIP->text(), tp = TP->text(), tip2 = TIP2->text(), tp2 = TP2->text();
    const bool tcp1 = TCP1->isChecked(), tcp2 = TCP2->isChecked();
    exchangeTexts(TIP, TIP2);
    exchangeTexts(TP, TP2);
    reconnectInExchangedRoles();
    // Example: PLC1 Mitsubishi and PLC2 Omron succeed only if PLC1 ends as 'O' and PLC2 as 'M'.
    if (makerLetter(s.Plc1Mitsubishi, s.Plc1Keyence, s.Plc1Omron) == b &&
        makerLetter(s.Plc2Mitsubishi, s.Plc2Keyence, s.Plc2Omron) == a)
        return true;

    // One of the two did not connect in its new role: both go back to their
    // own addresses, transports and makers, so no connection talks to a host
    // its fields do not show.
    s.Monitoring = 0;
    // Both links lose their clients and move to a new generation before the original makers are
    // clicked again.
    for (int plc : {1, 2}) {
        ++s.link(plc).generation;
        s.link(plc).setClients({});
    }
    s.clearPlc1Makers();
    s.clearPlc2Makers();
    for (const char* name : {"BM", "BK", "BO", "BM2", "BK2", "BO2"})
        ChangeFillColor(QString::fromLatin1(name), C::ColorGrey, 0);
    TIP->setText(tip);
    TP->setText(tp);
    TIP2->setText(tip2);
    TP2->setText(tp2);
    TCP1->setIsChecked(tcp1);
    TCP2->setIsChecked(tcp2);
    // Clicks the maker button for the letter among the given PLC's buttons; letter 0 clicks none.
    auto run = [this](char m, StyledButton* m1, StyledButton* k1, StyledButton* o1) {
        if (m == 'M') BMClick(m1);
        else if (m == 'K') BKClick(k1);
        else if (m == 'O') BOClick(o1);
    };
    // PLC1 is reconnected before PLC2, each with the maker and fields it had before the exchange.
    run(a, BM, BK, BO);
    run(b, BM2, BK2, BO2);
    return false;
}

// Runs after the address and port fields have been exchanged: it stops polling, resets the grid,
// clears both makers, then connects each PLC with the other's old maker.
void TForm2::reconnectInExchangedRoles() {
    MonitorState& s = State();
    const char a = s.Plc1Mitsubishi == 1 ? 'M' : s.Plc1Keyence == 1 ? 'K' : s.Plc1Omron == 1 ? 'O' : 0;
    const char b = s.Plc2Mitsubishi == 1 ? 'M' : s.Plc2Keyence == 1 ? 'K' : s.Plc2Omron == 1 ? 'O' : 0;
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    ResetGrid();
    s.clearPlc1Makers();
    s.clearPlc2Makers();
    // These map any letter other than 'M' or 'K' to the Omron button, so they are called only with
    // a nonzero letter.
    auto plc1Button = [this](char m) { return m == 'M' ? BM : m == 'K' ? BK : BO; };
    auto plc2Button = [this](char m) { return m == 'M' ? BM2 : m == 'K' ? BK2 : BO2; };
    if (a) ChangeFillColor(plc1Button(a)->objectName(), C::ColorGrey, 0);
    if (b) ChangeFillColor(plc2Button(b)->objectName(), C::ColorGrey, 0);
    // The transport checks are exchanged only when they differ, because exchanging equal values
    // changes nothing.
    if (TCP1->isChecked() != TCP2->isChecked()) {
        const bool tcp1 = TCP1->isChecked();
        TCP1->setIsChecked(TCP2->isChecked());
        TCP2->setIsChecked(tcp1);
    }
    auto run = [this](char m, StyledButton* button) {
        if (m == 'M') BMClick(button);
        else if (m == 'K') BKClick(button);
        else if (m == 'O') BOClick(button);
    };
    // PLC1's fields now hold PLC2's old address, so PLC1 gets PLC2's old maker and is connected
    // first.
    if (b) run(b, plc1Button(b));
    if (a) run(a, plc2Button(a));
}

void TForm2::PLC12Click(QObject*) {
    MonitorState& s = State();
    const bool plc2Maker = s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1;

    // 1. No PLC1 maker: the two PLCs' addresses and ports change places.
    if (!s.plc1HasMaker()) {
        // If any field is empty or both PLCs share one address, there is nothing to exchange, so
        // nothing happens.
        if (TIP->text().isEmpty() || TP->text().isEmpty() || TIP2->text().isEmpty() || TP2->text().isEmpty() ||
            TIP->text() == TIP2->text())
            return;
        exchangeTexts(TIP, TIP2);
        exchangeTexts(TP, TP2);
        FOpsvs.clear();
        Label11->clear();
        // Page device lists for pages 1..PageCount are emptied, because they were chosen for the
        // other address.
        for (int page = 1; page <= PageCount; ++page) s.PageDevices[page] = {};
        return;
    }

    // 3. PLC1 has a maker, PLC2 none.
    if (!plc2Maker) {
        dialogs().showMessage(s.SetupMode == 1 ? QStringLiteral("PLC2を選択してください")
                                               : QStringLiteral("PLC2を接続してください"));
        return;
    }

    // 2. Both have a maker.
    auto rowDevices = [this] {
        // Collects the device text currently shown in each row 1..RowCount.
        RowTable<QString> rows;
        for (int n = 1; n <= RowCount; ++n) rows[n] = TDB[n]->text();
        return rows;
    };
    auto startDeviceOfPlc1 = [&]() -> QString {
        if (s.Plc1Mitsubishi == 1) return s.StartDeviceMitsubishi;
        if (s.Plc1Keyence == 1) return s.StartDeviceKeyence;
        if (s.Plc1Omron == 1) return s.StartDeviceOmron;
        // With no PLC1 maker flag set, the start device field is left as it is.
        return TDB0->text();
    };
    const std::initializer_list<StyledButton*> modeButtons = {DSET, DOPEN, DSAVE, BM, BM2, BK, BK2, BO, BO2};
    // When both PLCs have the same address, nothing is exchanged; only the final check and the
    // route-button refresh run.
    if (TIP->text() != TIP2->text()) {
        if (s.PlcSwapped == 0) {
            const QString startDevice = TDB0->text();
            const bool historyMode = SW21->isChecked();
            unswitchRows9To16(false, false);
            const RowTable<QString> shown = rowDevices();
            // Only non-empty rows overwrite the saved PLC1 devices; an empty row keeps its earlier
            // saved text.
            for (int n = 1; n <= RowCount; ++n)
                if (!shown[n].isEmpty()) s.SavedRowDevices[n] = shown[n];
            if (s.SetupMode == 1) StorePagesForMaker();
            // Called before the exchange, so this is the start device for PLC1's current maker.
            TDB0->setText(startDeviceOfPlc1());
            if (!exchangeRoles()) {
                // Nothing changed roles: the rows and the start device stay PLC1's.
                TDB0->setText(startDevice);
                for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(shown[n]);
                SW21->setIsChecked(historyMode);
                RefreshRouteButtons();
                return;
            }
            // From here on, mode, maker, transport and history controls stay locked until the
            // roles are exchanged back.
            s.PlcSwapped = 1;
            TCP1->setEnabled(false);
            TCP2->setEnabled(false);
            if (s.SetupMode == 1) {
                for (int n = 9; n <= RowCount; ++n) RowSwitch[n]->setEnabled(false);
                control<StyledButton>(QStringLiteral("BCAN"))->setEnabled(false);
            }
            for (StyledButton* b : modeButtons) b->setEnabled(false);
            ChangeFillColor(QStringLiteral("PLC12"), C::ColorCyan, 0);
            if (historyMode) s.HistoryModeBeforeSwap = 1;
            SW21->setEnabled(false);
            if (s.SetupMode == 1) LoadPagesForMaker();
            // The rows now show the devices kept for the exchanged roles, and PLC2's copy is taken
            // from them.
            s.Plc2RowDeviceCopy = s.SwappedRowDevices;
            for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(s.SwappedRowDevices[n]);
        } else {
            unswitchRows9To16(false, false);
            const RowTable<QString> shown = rowDevices();
            for (int n = 1; n <= RowCount; ++n)
                if (!shown[n].isEmpty()) s.SwappedRowDevices[n] = shown[n];
            s.Plc2RowDeviceCopy = s.SwappedRowDevices;
            // On success, the PLC shown as PLC1 is the original one again.
            if (!exchangeRoles()) {
                // Still in exchanged roles: the rows stay those of the PLC shown as PLC1.
                for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(shown[n]);
                RefreshRouteButtons();
                return;
            }
            if (s.SetupMode == 1) control<StyledButton>(QStringLiteral("BCAN"))->setEnabled(true);
            for (int n = 9; n <= RowCount; ++n) RowSwitch[n]->setEnabled(true);
            for (StyledButton* b : modeButtons) b->setEnabled(true);
            SW21->setEnabled(true);
            ChangeFillColor(QStringLiteral("PLC12"), C::ColorGrey, 0);
            if (s.HistoryModeBeforeSwap == 1) {
                s.HistoryModeBeforeSwap = 0;
                SW21->setIsChecked(true);
            }
            // Called after the exchange back, so this is the start device for the original PLC1's
            // maker.
            TDB0->setText(startDeviceOfPlc1());
            s.PlcSwapped = 0;
            if (s.SetupMode == 1) LoadPagesForMaker();
            // The rows return to the PLC1 devices saved by the forward exchange.
            for (int n = 1; n <= RowCount; ++n) TDB[n]->setText(s.SavedRowDevices[n]);
            TCP1->setEnabled(true);
            TCP2->setEnabled(true);
        }
    }

    // A switch that left PLC1 without a maker leaves the panel usable.
    if (s.SetupMode == 0 && !s.plc1HasMaker()) {
        // Only in run mode, when PLC1 ended up without a maker; DSET is not among the buttons
        // re-enabled here.
        for (StyledButton* b : {DOPEN, DSAVE, BM, BM2, BK, BK2, BO, BO2}) b->setEnabled(true);
        ChangeFillColor(QStringLiteral("PLC12"), C::ColorGrey, 0);
        SW21->setEnabled(true);
        if (s.HistoryModeBeforeSwap == 1) {
            s.HistoryModeBeforeSwap = 0;
            SW21->setIsChecked(true);
        }
        if (s.PlcSwapped == 1) {
            // If the roles are still marked as exchanged, the address and port fields swap back
            // and the flag clears, so each field matches the PLC it names.
            exchangeTexts(TIP, TIP2);
            exchangeTexts(TP, TP2);
            s.PlcSwapped = 0;
            TCP1->setEnabled(true);
            TCP2->setEnabled(true);
        }
    }
    // Runs on every path that reaches the end, including the same-address case.
    RefreshRouteButtons();
}
