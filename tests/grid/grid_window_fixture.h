#pragma once
// The real window with helpers to choose the PLCs' makers and to type into a
// field the way the operator does (focus, then key events).

#include "grid/device_address.h"
#include "support/form_fixture.h"
#include "ui/widgets.h"

#include <QTest>

inline const char* MakerName(morvek::grid::Maker maker) {
    switch (maker) {
    case morvek::grid::Maker::Mitsubishi: return "Mitsubishi";
    case morvek::grid::Maker::Keyence: return "Keyence";
    case morvek::grid::Maker::Omron: return "Omron";
    case morvek::grid::Maker::None: break;
    }
    return "no maker";
}

class GridWindowTest : public FormFixture {
protected:
    using Maker = morvek::grid::Maker;

    void SetUp() override { showForm(); }

    void setPlc1Maker(Maker maker) {
        MonitorState& s = form->State();
        s.Plc1Mitsubishi = maker == Maker::Mitsubishi;
        s.Plc1Keyence = maker == Maker::Keyence;
        s.Plc1Omron = maker == Maker::Omron;
    }
    void setPlc2Maker(Maker maker) {
        MonitorState& s = form->State();
        s.Plc2Mitsubishi = maker == Maker::Mitsubishi;
        s.Plc2Keyence = maker == Maker::Keyence;
        s.Plc2Omron = maker == Maker::Omron;
    }

    // Empties the field by code (no typing filter runs), gives it the focus
    // and types the keys into it.
    void typeInto(StyledEdit* field, const QString& keys) {
        field->clear();
        field->setFocus();
        QTest::keyClicks(field, keys);
    }

    QString rowDevice(int row) const {
        std::lock_guard guard(form->State().lock);
        return form->State().RowDevice[row];
    }
};
