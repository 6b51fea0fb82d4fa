#pragma once
// The real window with rows in place, for the device and value entry: keys
// go through the real route (the field's key handler, then the window's).
// The window's own Enter key (ENT whenever PLC1 has a maker) stands in for
// the keyboard shortcuts here, and every Enter that reaches it is counted.

#include <QPlainTextEdit>

#include "grid/device_address.h"
#include "grid_window_fixture.h"
#include "ui/virtual_keys.h"

class EntryWindowTest : public GridWindowTest {
protected:
    using C = MonitorState;

    void SetUp() override {
        GridWindowTest::SetUp();
        form->setFormKeyDownHandler([this](QObject*, quint16& key, QChar&, Qt::KeyboardModifiers) {
            if (key != vk::Return) return;
            ++entersAtWindow;
            if (windowRunsEnt && form->State().plc1HasMaker()) form->BOKClick(form->BOK);
        });
    }

    MonitorState& state() { return form->State(); }

    // PLC1 chosen with page 1 of its maker in the rows, polling paused.
    void useMaker(Maker maker) {
        setPlc1Maker(maker);
        setPlc2Maker(Maker::None);
        const auto page = morvek::grid::DefaultFirstPage(maker);
        for (int n = 1; n <= RowCount; ++n) {
            form->TDB[n]->setText(page[n - 1]);
            form->TD[n]->setText(QStringLiteral("0"));
            state().RowOnPlc2[n] = 0;
            state().RowValueUnread[n] = 0;
            state().RowValuePending[n] = 0;
        }
        form->Switch1->setIsChecked(false);
        for (int n = 9; n <= RowCount; ++n) form->RowSwitch[n]->setIsChecked(false);
        form->loadHistoryLines({});
        form->RefreshHistoryMemo();
        form->BOK->setFocus();
        state().Monitoring = 0;
        form->cancelQueuedWrites(morvek::out::StopKey{});  // an earlier case's outputs are not this one's
        dialogs.messages.clear();
        entersAtWindow = 0;
    }

    // The row's value as the poll thread last handed it over.
    void showValue(int row, int value) {
        {
            std::lock_guard guard(state().lock);
            state().LastPolledRow = row;
            state().RowBitsText = QStringLiteral("%1").arg(value & 0xFFFF, 16, 2, QLatin1Char('0'));
        }
        const int monitoring = state().Monitoring;
        state().Monitoring = 1;  // the bits are painted only while polling runs
        form->TD[row]->setText(QString::number(value));
        state().Monitoring = monitoring;
        state().RowLastValue[row] = value;
    }

    // Types at the end of what the field holds, as an operator who clicked
    // into it would.
    void appendTo(StyledEdit* field, const QString& keys) {
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, keys);
    }
    // Replaces what the field holds by typing over it, as an operator who
    // clicked into it would: the field keeps its text on entering.
    void replaceText(StyledEdit* field, const QString& keys) {
        field->setFocus();
        field->selectAll();
        if (keys.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, keys);
    }
    void pressKey(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }

    QStringList deviceTexts() const {
        QStringList texts;
        for (int n = 1; n <= RowCount; ++n) texts << form->TDB[n]->text();
        return texts;
    }
    std::uint32_t fillOf(const QString& name) { return styleOf(form->FindComponent(name))->fill(); }

    int entersAtWindow = 0;
    bool windowRunsEnt = true;
};
