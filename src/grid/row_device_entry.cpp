// Row device entry: the device fields' focus, click and key handlers, the
// ".bit" pick and the "-count" fill typed into a field, and the row selection
// shared with the value fields.

#include <QListWidget>

#include "app/convert.h"
#include "grid/entry_rules.h"
#include "grid/grid_names.h"
#include "grid/state_makers.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;
using C = MonitorState;

constexpr int kFirstSwitchedRow = 9;

[[noreturn]] void ConversionFailed(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

Maker RowMakerOf(const MonitorState& s, int row) {
    return RowMaker(row, Plc1Maker(s), Plc2Maker(s), s.RowOnPlc2[row] == 1);
}

// In the settings panel, Left and Right first turn a selection of the whole
// text into a caret at its end.
void DropWholeSelection(StyledEdit* field) {
    if (!field || !field->hasSelectedText() || field->selectionStart() != 0) return;
    if (field->selectedText() != field->text()) return;
    field->deselect();
    field->setCursorPosition(static_cast<int>(field->text().size()));
}

StyledEdit* SelectedDeviceField(TForm2& form) {
    const int row = form.State().SelectedRow;
    return row >= 1 && row <= RowCount ? form.TDB[row] : nullptr;
}

// Drops a picked bit: its button shows the bit's state again. A pick is
// never output (ENT spends it), so the value shown stays: a preview there is
// an earlier output's, waiting for its read-back.
void DropPick(TForm2& form) {
    MonitorState& s = form.State();
    const auto picked = ParseBitButtonName(s.SelectedBit);
    if (!picked) return;
    const int row = picked->row;
    const QString name = s.SelectedBit;
    form.ChangeFillColor(name, OffColour(row), C::ColorPink);
    form.ChangeFillColor(name, C::ColorCyan, C::ColorYellow);
    s.SelectedBit.clear();
    s.SelectedBitColumn = 0;
}

// The ".bit" suffix: bit `bit` (1..16) of the row becomes the picked bit and
// the output is armed for ENT. As with a click on the button, the bit's shown
// state decides the mode: off turns pink (ENT switches it on), on turns
// yellow (ENT switches it off).
void PickBit(TForm2& form, int row, int bit) {
    MonitorState& s = form.State();
    const QString name = BitButtonName(row, bit);
    if (s.SelectedBit != name) {
        DropPick(form);
        s.SelectedBit = name;
        form.ChangeFillColor(name, C::ColorPink, C::ColorGrey);
        form.ChangeFillColor(name, C::ColorPink, C::ColorWhite);
        form.ChangeFillColor(name, C::ColorYellow, C::ColorCyan);
        form.ChangeFillColor(name, C::ColorYellow, C::ColorBlue);
    }
    s.SelectedBitColumn = bit;
    const int before = s.PrevSelectedRow;
    if (before >= 1 && before <= RowCount && before != row)
        form.ChangeFillColor(QStringLiteral("Panel%1").arg(before), C::ColorOrange, 0);
    form.ChangeFillColor(QStringLiteral("Panel%1").arg(row), C::ColorBlack, 0);
    s.SelectedRow = row;
    s.PrevSelectedRow = row;
}

// Enter in a device field: the field gives up the focus (its exit keeps the
// device part and remembers the full text), then a suffix is resolved. Key
// is left for the window (which runs ENT) unless the range fill ran ENT.
void EnterInDeviceField(TForm2& form, int row, quint16& key) {
    StyledEdit* field = form.TDB[row];
    if (field->text().isEmpty()) return;
    form.BOK->setFocus();
    MonitorState& s = form.State();
    const QString text = s.TdbTextOnExit;
    const RowDeviceText parsed = ParseRowDeviceText(text);
    switch (parsed.suffix) {
    case SuffixKind::Bit: {
        const QString bitText = text.mid(text.indexOf(u'.') + 1);
        const auto bit = PickedBit(bitText);
        if (!bit) ConversionFailed(bitText);
        field->setText(parsed.device);
        PickBit(form, row, *bit + 1);
        return;
    }
    case SuffixKind::Count: {
        const QString countText = text.mid(text.indexOf(u'-') + 1);
        const auto count = RangeCount(countText);
        if (!count) ConversionFailed(countText);
        if (form.FillRowRange(row, parsed.device, *count)) key = 0;
        return;
    }
    case SuffixKind::None:
        return;
    }
}

}  // namespace

void TForm2::markDeviceChange(int row, const QString& before, const QString& after) {
    if (row < 1 || row > RowCount) return;
    if (StripDeviceSuffix(before) == StripDeviceSuffix(after)) return;
    MonitorState& s = State();
    s.RowValueUnread[row] = 1;
    // An output of the old device that no link has taken yet is taken back.
    cancelQueuedWrites(morvek::out::RowChanged{row});
    // The old device's digits go at once, not at the next look at the stale marks.
    if (s.RowFieldsEnabled == 1) TD[row]->setUnread(true);
}

void TForm2::runEnt() { BOKClick(BOK); }

void TForm2::TDB1Enter(QObject* Sender) {
    const int row = RowOfField(Sender, u"TDB");
    if (row == 0) return;
    MonitorState& s = State();
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    s.FocusedField = TDB[row]->objectName();
    s.EditingTDB = 1;
    valueEdit_.typedRow = 0;
    BXY->setEnabled(true);
    s.TdbTextOnEnter = TDB[row]->text();
    OUTbit->clear();
}

void TForm2::TDB1Exit(QObject* Sender) {
    const int row = RowOfField(Sender, u"TDB");
    if (row == 0) return;
    MonitorState& s = State();
    StyledEdit* field = TDB[row];
    s.TdbTextOnExit = field->text();
    BXY->setEnabled(false);

    // An entry left incomplete gets back the text it had on entering.
    const int selected = s.SelectedRow;
    if (selected >= 1 && selected <= RowCount) {
        const bool loneLetter = IsIncompleteDeviceText(field->text(), Plc1Maker(s));
        if (field->text().isEmpty() || loneLetter) field->setText(s.TdbTextOnEnter);
    }
    const QString device = StripDeviceSuffix(field->text());
    if (device != field->text()) field->setText(device);

    // A new device whose number no frame can carry is refused before the
    // poll thread could ever be asked for it.
    QString refused;
    const bool changed = device != StripDeviceSuffix(s.TdbTextOnEnter);
    if (changed && DeviceBeyondFrameRange(device, RowMakerOf(s, row))) {
        refused = device;
        field->setText(StripDeviceSuffix(s.TdbTextOnEnter));
        s.TdbTextOnExit = field->text();
    }
    markDeviceChange(row, s.TdbTextOnEnter, field->text());

    if (!field->text().isEmpty()) SaveRowsToPage();
    s.FocusedField.clear();
    s.EditingTDB = 0;
    KEYP->hide();
    if (SINB->isChecked() && s.SetupMode == 0) Panel18->show();
    if (s.SetupMode == 1) {
        if (auto* b = find<StyledButton>(QStringLiteral("BtnUp"))) b->setText(QStringLiteral("移動上"));
        if (auto* b = find<StyledButton>(QStringLiteral("BtnDown"))) b->setText(QStringLiteral("移動下"));
        if (auto* b = find<StyledButton>(QStringLiteral("BtnAdd"))) b->setText(QStringLiteral("追加"));
        TDB0->setFill(C::ColorWhite);
        ListView1->setFocus();
    }
    if (!refused.isEmpty()) ConversionFailed(refused);
}

void TForm2::TDB1Click(QObject* Sender) {
    const int row = RowOfField(Sender, u"TDB");
    if (row == 0) return;
    SelectRow(row, false);
    ShowKeypadForField(TDB[row], State().EditingTDB);
}

void TForm2::TDB1KeyDown(QObject* Sender, quint16& Key, QChar&, Qt::KeyboardModifiers Shift) {
    const int row = RowOfField(Sender, u"TDB");
    if (row == 0) return;
    MonitorState& s = State();
    if (Key == kFormatKey && Shift.testFlag(Qt::ControlModifier)) {
        SetRowFormat(row, NextFormat(s.RowFormat[row]));
        Key = 0;
        return;
    }
    switch (Key) {
    case vk::Return:
        EnterInDeviceField(*this, row, Key);
        return;
    case vk::Left:
        if (s.SetupMode == 1) {
            DropWholeSelection(SelectedDeviceField(*this));
        } else if (StyledEdit* device = SelectedDeviceField(*this); device && device->hasFocus()) {
            StyledEdit* value = TD[s.SelectedRow];
            value->setFocus();
            value->selectAll();
        }
        break;
    case vk::Right:
        if (s.SetupMode == 1) DropWholeSelection(SelectedDeviceField(*this));
        else BOK->setFocus();
        s.Monitoring = 1;
        break;
    case vk::Up:
        BUP->setFocus();
        break;
    case vk::Down:
        BDN->setFocus();
        break;
    case vk::Space:
        // Rows 9..16 while PLC2 has a maker: the row goes to the other PLC,
        // as with a tap on its route button. A device text holds no blank.
        if (row >= 9 && RouteButton[row]->isVisible() && RouteButton[row]->isEnabled()) {
            Key = 0;
            RouteButtonClick(RouteButton[row]);
        }
        return;
    default:
        return;
    }
    Key = 0;
}

void TForm2::SelectRow(int row, bool fromValueField) {
    if (row < 1 || row > RowCount) return;
    MonitorState& s = State();
    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    s.SelectedRow = row;
    if (!fromValueField && s.PrevSelectedRow == 0) s.PrevSelectedRow = 1;
    ChangeFillColor(QStringLiteral("Panel%1").arg(row), C::ColorBlack, 0);
    const int before = s.PrevSelectedRow;
    if (before != 0 && before != row) ChangeFillColor(QStringLiteral("Panel%1").arg(before), C::ColorOrange, 0);
    s.PrevSelectedRow = row;
    DropPick(*this);
}

bool TForm2::FillRowRange(int row, const QString& device, qint64 count) {
    if (row < 1 || row > RowCount) return false;
    MonitorState& s = State();
    const bool rangeOnPlc2 = s.RowOnPlc2[row] == 1;
    if (const auto rule = RangeFillRule(Plc1Maker(s), Plc2Maker(s), row, rangeOnPlc2)) {
        StyledEdit* field = TDB[row];
        field->setText(IsMcMaker(*rule) ? device.toUpper() : device);
        const RangeFillPlan plan = PlanRangeFill(field->text(), *rule, row, count);
        switch (plan.status) {
        case RangeFill::NoAddress:
            break;
        case RangeFill::UnknownLetter:
            field->clear();
            break;
        case RangeFill::NotANumber:
            ConversionFailed(field->text());
        case RangeFill::PassesLastRow:
            return false;
        case RangeFill::Filled:
            for (const QString& text : plan.texts)
                if (!FrameCarriesDevice(text, *rule)) ConversionFailed(text);
            for (qsizetype i = 0; i < plan.texts.size(); ++i) {
                const int y = row + static_cast<int>(i);
                const QString& text = plan.texts[i];
                if (y >= kFirstSwitchedRow) {
                    // The filled rows go to the PLC of the row where the range was typed.
                    RowSwitch[y]->setIsChecked(rangeOnPlc2);
                    if (rangeOnPlc2 && s.RowOnPlc2[y] == 0) {
                        s.Plc1RowDevice[y] = TDB[y]->text();
                        s.RowOnPlc2[y] = 1;
                    } else if (!rangeOnPlc2 && s.RowOnPlc2[y] == 1) {
                        s.Plc2RowDevice[y] = TDB[y]->text();
                        s.RowOnPlc2[y] = 0;
                    }
                }
                const QString before = TDB[y]->text();
                TDB[y]->setText(text);
                {
                    std::lock_guard guard(s.lock);
                    s.RowDevice[y] = text;
                }
                const int page = s.CurrentPage;
                if (s.SetupMode == 1 && page >= 1 && page <= PageCount) s.PageDevices[page][y] = text;
                markDeviceChange(y, before, text);
            }
            SaveRowsToPage();
            break;
        }
    }

    Switch1->setIsChecked(rangeOnPlc2);
    BOK->setFocus();
    runEnt();
    bool bothEnds = false;
    {
        std::lock_guard guard(s.lock);
        bothEnds = !s.RowDevice[1].isEmpty() && !s.RowDevice[RowCount].isEmpty();
    }
    if (bothEnds) {
        BPU->setEnabled(true);
        BPD->setEnabled(true);
    }
    return true;
}

void TForm2::ShowKeypadForField(QWidget* field, MonitorState::Flag& editingFlag) {
    MonitorState& s = State();
    if (!SKBON->isChecked() || !s.plc1HasMaker()) return;
    if (SINB->isChecked()) Panel18->hide();
    s.FocusedField = field->objectName();
    KEYP->show();
    editingFlag = 1;
    PaintKeypad();
    RefreshPresetButtons();
}
