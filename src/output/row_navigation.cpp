// Row navigation: the arrow buttons move the selection between rows and along
// a row (its sixteen bits, its value field, its device field, ENT), the
// scroll buttons shift the sixteen rows by one word, and STOP halts polling
// and drops a write that the poll thread has not taken yet.

#include "grid/device_address.h"
#include "grid/grid_names.h"
#include "grid/state_makers.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;
using C = MonitorState;

const QString kChooseAPlcFirst = QStringLiteral("アドレス、PORT入力してPLCを選択してください。");
const QString kConnectPlc1 = QStringLiteral("PLC1 に接続してください。");

enum class Direction { Up, Down };

int NextRow(int row) { return row >= RowCount ? 1 : row + 1; }
int PreviousRow(int row) { return row <= 1 ? RowCount : row - 1; }

QString PanelName(int row) { return QStringLiteral("Panel%1").arg(row); }

bool ValidRow(int row) { return row >= 1 && row <= RowCount; }

bool AnyPanelMode(const MonitorState& s) { return s.SetupMode == 1 || s.OpenMode == 1 || s.SaveMode == 1; }

// Every handler here first pauses polling and greys ENT.
void PausePolling(TForm2& form) {
    form.State().Monitoring = 0;
    form.ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
}

void FocusWithCaretAtEnd(StyledEdit* field) {
    field->setFocus();
    field->setCursorPosition(static_cast<int>(field->text().size()));
}

void FocusWithTextSelected(StyledEdit* field) {
    field->setFocus();
    field->selectAll();
}

// No bit is selected any more.
void ClearSelectedBit(TForm2& form) {
    MonitorState& s = form.State();
    s.SelectedBit.clear();
    form.OUTbit->clear();
    s.SelectedBitColumn = 0;
}

// "↑" and "↓": the selected bit moves to the same column of the next row;
// a bit column left by "←"/"→" comes back in the first (or last) row; with
// neither, the highlighted row moves.
void MoveBetweenRows(TForm2& form, Direction direction) {
    MonitorState& s = form.State();
    PausePolling(form);
    if (!s.plc1HasMaker()) return;
    const auto step = [direction](int row) { return direction == Direction::Down ? NextRow(row) : PreviousRow(row); };

    if (s.SetupMode == 1) {
        const int from = s.SelectedRow;
        const int to = step(ValidRow(from) ? from : (direction == Direction::Down ? RowCount : 1));
        FocusWithTextSelected(form.TDB[to]);
        if (ValidRow(from)) form.ChangeFillColor(PanelName(from), C::ColorOrange, 0);
        form.ChangeFillColor(PanelName(to), C::ColorBlack, 0);
        s.SelectedRow = to;
        s.PrevSelectedRow = to;
        return;
    }
    s.ArrowOnDeviceField = 0;
    s.ArrowOnValueField = 0;

    bool focusEnt = true;
    if (const auto bit = ParseBitButtonName(s.SelectedBit)) {
        s.SelectedRow = bit->row;
        form.ReleaseBitButton();
        form.ChangeFillColor(PanelName(bit->row), C::ColorOrange, 0);
        const int to = step(bit->row);
        s.SelectedBit = BitButtonName(to, bit->bit);
        form.SelectBitButton();
        form.ChangeFillColor(PanelName(to), C::ColorBlack, 0);
        s.SelectedRow = to;
        s.PrevSelectedRow = to;
        s.SelectedBitColumn = bit->bit;
    } else if (const int column = s.SelectedBitColumn; column >= 1 && column <= RowCount) {
        const int to = direction == Direction::Down ? 1 : RowCount;
        s.SelectedBit = BitButtonName(to, column);
        form.SelectBitButton();
        form.ChangeFillColor(PanelName(to), C::ColorBlack, 0);
        s.SelectedRow = to;
        s.PrevSelectedRow = to;
        s.SelectedBitColumn = 0;
    } else if (const int from = s.SelectedRow; ValidRow(from)) {
        s.Monitoring = 1;
        const int to = step(from);
        form.ChangeFillColor(PanelName(from), C::ColorOrange, 0);
        form.ChangeFillColor(PanelName(to), C::ColorBlack, 0);
        s.SelectedRow = to;
        s.PrevSelectedRow = to;
        // Wrapping round the grid's end leaves the focus where it is.
        focusEnt = to == step(from) && (direction == Direction::Down ? from != RowCount : from != 1);
    }
    if (focusEnt) form.BOK->setFocus();
}

// The scroll buttons: every row takes the device of its neighbour and the
// row at the edge steps one word on. The values shown are those of the old
// devices until each row is read again.
void ScrollRows(TForm2& form, Direction direction) {
    MonitorState& s = form.State();
    PausePolling(form);
    if (!s.plc1HasMaker()) {
        form.dialogs().showMessage(s.SetupMode == 1 ? kChooseAPlcFirst : kConnectPlc1);
        return;
    }
    auto resume = [&] {
        bool bothEnds = false;
        {
            std::lock_guard guard(s.lock);
            bothEnds = !s.RowDevice[1].isEmpty() && !s.RowDevice[RowCount].isEmpty();
        }
        if (s.SetupMode == 0 && s.plc1HasMaker() && bothEnds) s.Monitoring = 1;
    };

    form.BOK->setFocus();
    form.Switch1->setIsChecked(false);
    for (int row = 9; row <= RowCount; ++row) {
        form.RowSwitch[row]->setIsChecked(false);
        s.RowOnPlc2[row] = 0;
    }
    if (direction == Direction::Up) {
        const QString first = form.TDB[1]->text();
        const Maker plc1 = Plc1Maker(s);
        const bool named = DeviceName(first, plc1).has_value();
        const bool mc = IsMcMaker(plc1);
        // The first row shows word 0 of its device (X0, SM0, D0, channel 0).
        const bool atStart = named ? DeviceNumberPart(first, plc1).startsWith(u'0')
                                   : (mc ? first.size() >= 2 && first.at(1) == u'0' : first.startsWith(u'0'));
        if (atStart) {
            resume();
            return;
        }
    }

    // The bit column stays: "↑"/"↓" bring the cursor back into the rows.
    s.SelectedBit.clear();
    form.OUTbit->clear();
    for (int row = 1; row <= RowCount; ++row) {
        for (int bit = 1; bit <= RowCount; ++bit) form.ChangeFillColor(BitButtonName(row, bit), OffColour(row), 0);
        form.ChangeFillColor(PanelName(row), C::ColorOrange, 0);
        form.ChangeFillColor(QStringLiteral("TD%1").arg(row), C::ColorWhite, 0);
        s.RowLastValue[row] = 0;
    }
    const int edge = direction == Direction::Up ? 1 : RowCount;
    form.ChangeFillColor(PanelName(edge), C::ColorBlack, 0);
    s.SelectedRow = edge;
    s.PrevSelectedRow = edge;

    StyledEdit* edgeField = form.TDB[edge];
    if (!edgeField->text().isEmpty()) {
        RowTable<QString> before;
        for (int row = 1; row <= RowCount; ++row) before[row] = form.TDB[row]->text();
        if (direction == Direction::Up) {
            for (int row = RowCount; row >= 2; --row) form.TDB[row]->setText(before[row - 1]);
            form.UpdateTDB1Text();
        } else {
            for (int row = 1; row < RowCount; ++row) form.TDB[row]->setText(before[row + 1]);
            form.UpdateTDB16Text();
        }
        // Each field's change handler made its text the row's device.
        for (int row = 1; row <= RowCount; ++row) {
            form.markDeviceChange(row, before[row], form.TDB[row]->text());
            s.RowLastValue[row] = 0;
        }
    }
    resume();
}

}  // namespace

void TForm2::wireNavigationHandlers() {
    onClick(BUP, [this](QObject* s) { BUPClick(s); });
    onClick(BDN, [this](QObject* s) { BDNClick(s); });
    onClick(BLT, [this](QObject* s) { BLTClick(s); });
    onClick(BRT, [this](QObject* s) { BRTClick(s); });
    onClick(BUT, [this](QObject* s) { BUTClick(s); });
    onClick(BDT, [this](QObject* s) { BDTClick(s); });
    onClick(BST, [this](QObject* s) { BSTClick(s); });
}

void TForm2::SelectBitButton() {
    MonitorState& s = State();
    const QString name = s.SelectedBit;
    ChangeFillColor(name, C::ColorPink, C::ColorGrey);
    ChangeFillColor(name, C::ColorPink, C::ColorWhite);
    ChangeFillColor(name, C::ColorYellow, C::ColorCyan);
    ChangeFillColor(name, C::ColorYellow, C::ColorBlue);
    BOK->setFocus();
}

void TForm2::ReleaseBitButton() {
    const QString name = State().SelectedBit;
    const auto bit = ParseBitButtonName(name);
    if (!bit) return;
    ChangeFillColor(name, OffColour(bit->row), C::ColorPink);
    ChangeFillColor(name, C::ColorCyan, C::ColorYellow);
}

void TForm2::BDNClick(QObject*) { MoveBetweenRows(*this, Direction::Down); }

void TForm2::BUPClick(QObject*) { MoveBetweenRows(*this, Direction::Up); }

// "←" walks from ENT to the device field, the value field, then bit 0 up to
// bit 15 and off the row's left end.
void TForm2::BLTClick(QObject*) {
    MonitorState& s = State();
    PausePolling(*this);
    const int row = s.SelectedRow;
    if (s.SetupMode == 1) {
        if (ValidRow(row)) FocusWithCaretAtEnd(TDB[row]);
        return;
    }
    if (const auto bit = ParseBitButtonName(s.SelectedBit)) {
        ReleaseBitButton();
        if (bit->bit == RowCount) {
            ClearSelectedBit(*this);
            s.Monitoring = 1;
        } else {
            s.SelectedBit = BitButtonName(bit->row, bit->bit + 1);
            SelectBitButton();
        }
        return;
    }
    if (!ValidRow(row)) return;
    if (s.ArrowOnDeviceField == 0 && s.ArrowOnValueField == 0) {
        FocusWithCaretAtEnd(TDB[row]);
        s.ArrowOnDeviceField = 1;
    } else if (s.ArrowOnDeviceField == 1 && s.ArrowOnValueField == 0) {
        FocusWithTextSelected(TD[row]);
        s.ArrowOnValueField = 1;
        s.ArrowOnDeviceField = 0;
    } else if (s.ArrowOnValueField == 1 && !AnyPanelMode(s)) {
        s.SelectedBit = BitButtonName(row, 1);
        SelectBitButton();
        s.ArrowOnDeviceField = 0;
        s.ArrowOnValueField = 0;
        s.SelectedBitColumn = 1;
    }
}

// "→" walks from nothing to bit 15 down to bit 0, then the value field, the
// device field and ENT.
void TForm2::BRTClick(QObject*) {
    MonitorState& s = State();
    PausePolling(*this);
    const int row = s.SelectedRow;
    if (s.SetupMode == 1) {
        if (ValidRow(row)) FocusWithCaretAtEnd(TDB[row]);
        return;
    }
    if (const auto bit = ParseBitButtonName(s.SelectedBit)) {
        ReleaseBitButton();
        if (bit->bit == 1) {
            ClearSelectedBit(*this);
            FocusWithTextSelected(TD[bit->row]);
            s.ArrowOnValueField = 1;
        } else {
            s.SelectedBit = BitButtonName(bit->row, bit->bit - 1);
            SelectBitButton();
        }
        return;
    }
    if (!ValidRow(row)) return;
    if (!AnyPanelMode(s) && s.ArrowOnDeviceField == 0 && s.ArrowOnValueField == 0) {
        s.SelectedBit = BitButtonName(row, RowCount);
        SelectBitButton();
        s.SelectedBitColumn = RowCount;
    } else if (s.ArrowOnValueField == 1 && s.ArrowOnDeviceField == 0) {
        FocusWithCaretAtEnd(TDB[row]);
        s.ArrowOnDeviceField = 1;
        s.ArrowOnValueField = 0;
    } else if (s.ArrowOnDeviceField == 1) {
        s.ArrowOnDeviceField = 0;
        BOK->setFocus();
        s.Monitoring = 1;
    }
}

void TForm2::BUTClick(QObject*) { ScrollRows(*this, Direction::Up); }

void TForm2::BDTClick(QObject*) { ScrollRows(*this, Direction::Down); }

void TForm2::BSTClick(QObject*) {
    MonitorState& s = State();
    s.Monitoring = 0;
    // Writes no link has taken yet are taken back with their lines, so a
    // later CR never undoes an output that was not made.
    cancelQueuedWrites(morvek::out::StopKey{});
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    BOK->setFocus();
}
