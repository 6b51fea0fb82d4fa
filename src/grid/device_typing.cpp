// Typing filters of the device fields: after every edit of the operator the
// field takes the filtered text back and the caret goes to the end, so that a
// typed address stays inside the syntax of the maker that serves it. Text set
// by code does not come here (it is no operator edit).

#include "grid/device_address.h"
#include "grid/state_makers.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;

int RowOfDeviceField(const QObject* field) { return field->objectName().mid(3).toInt(); }

void PutBack(StyledEdit* field, const QString& filtered) {
    if (field->text() != filtered) field->setText(filtered);
    field->setCursorPosition(static_cast<int>(filtered.size()));
}

}  // namespace

// Rows 1..8 always take PLC1's syntax.
void TForm2::TDB1Typing(QObject* Sender) {
    auto* field = qobject_cast<StyledEdit*>(Sender);
    if (!field) return;
    const MonitorState& s = State();
    PutBack(field, FilterRowDeviceTyping(field->text(), RowOfDeviceField(field), Plc1Maker(s),
                                         Plc2Maker(s), false));
}

// Rows 9..16 take PLC2's syntax while switched to it.
void TForm2::TDB9Typing(QObject* Sender) {
    auto* field = qobject_cast<StyledEdit*>(Sender);
    if (!field) return;
    const MonitorState& s = State();
    const int row = RowOfDeviceField(field);
    const bool onPlc2 = row >= 1 && row <= RowCount && s.RowOnPlc2[row] == 1;
    PutBack(field, FilterRowDeviceTyping(field->text(), row, Plc1Maker(s), Plc2Maker(s), onPlc2));
}

// The start device follows PLC1's maker; while the history pages can be
// reached from it, it also takes a page number "P1".."P10".
void TForm2::TDB0Typing(QObject*) {
    const MonitorState& s = State();
    PutBack(TDB0, FilterStartDeviceText(TDB0->text(), Plc1Maker(s), s.PlcSwapped == 1,
                                        SW21->isChecked(), TIP->text() == TIP2->text()));
}
