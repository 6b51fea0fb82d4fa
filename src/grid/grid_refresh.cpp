// Grid refresh: painting a row's bits when its value changes, resetting the
// grid, and the numbering of the bit buttons.

#include "grid/device_address.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

constexpr auto kRowSettle = std::chrono::milliseconds(10);
const QString kNoBitsSet = QStringLiteral("0000000000000000");

QString bitButtonName(int row, int bit) { return QStringLiteral("B%1_%2").arg(row).arg(bit); }

std::uint32_t offColour(int row) { return row % 2 == 1 ? C::ColorGrey : C::ColorWhite; }

// The idle look of a bit that is off: grey in odd rows, white in even rows,
// with a caption that reads on either.
void paintOff(StyledButton& button, int row) {
    button.setFill(offColour(row));
    button.setStroke(offColour(row));
    button.setTextColor(readableCaptionOn(offColour(row)));
}

void paint(StyleRect& rect, std::uint32_t colour) {
    rect.setFill(colour);
    rect.setStroke(colour);
}

bool startsWithDigit(const QString& text) { return !text.isEmpty() && text.at(0).isDigit(); }

// A channel number, bare or behind an area letter (D100, W10, H5, A448).
bool isOmronAddress(const QString& text) {
    const auto area = morvek::grid::DeviceName(text, morvek::grid::Maker::Omron);
    return area && text.size() > area->size() && text.at(area->size()).isDigit();
}

}  // namespace

void TForm2::wireGridRefreshHandlers() {
    for (int n = 1; n <= RowCount; ++n) onChange(TD[n], [this](QObject* s) { TD1Change(s); });
    onClick(FCH15, [this](QObject* s) { FCH15Click(s); });
}

void TForm2::TD1Change(QObject* Sender) {
    auto* field = qobject_cast<StyledEdit*>(Sender);
    if (!field || field->text().isEmpty()) return;
    MonitorState& s = State();
    bool ok = false;
    const int row = field->objectName().mid(2).toInt(&ok);
    if (ok && row >= 1 && row <= RowCount) {
        FitValueText(row);
        // The row keeps the word the text stands for in the row's format; a text that stands for
        // no word of the row (a two-word value, a sign being typed) leaves it as it was.
        const QString word = RowWordText(row, field->text());
        std::lock_guard guard(s.lock);
        if (!word.isNull()) s.RowValue[row] = word;
    }

    const bool plc2Row = ok && s.linkOfRow(row) == 2;
    const bool rowHasPlc =
        plc2Row ? s.Plc2Mitsubishi == 1 || s.Plc2Keyence == 1 || s.Plc2Omron == 1 : s.plc1HasMaker();
    if (!rowHasPlc) {
        // No value stands in the grid without a PLC to come from.
        field->setText(QStringLiteral("0"));
        return;
    }
    if (s.Monitoring != 1) return;

    // The poll thread leaves the row and its bits before it hands the value
    // over; any change repaints that row, and each conditional recolouring
    // only acts on a button still showing the old state, so every bit that
    // changed is noticed exactly once.
    // Row and bits are taken together: a pair half from one hand-over and half
    // from the next would paint a row with another row's bits.
    int polledRow = 0;
    QString bits;
    {
        std::lock_guard guard(s.lock);
        if (s.RowBitsText.isEmpty()) s.RowBitsText = kNoBitsSet;
        polledRow = s.LastPolledRow;
        bits = s.RowBitsText;
    }
    if (polledRow < 1 || polledRow > RowCount) return;
    for (int k = 1; k <= RowCount; ++k) {
        const QString name = bitButtonName(polledRow, k);
        const qsizetype at = RowCount - k;  // most significant bit first
        const bool on = at < bits.size() && bits.at(at) == QLatin1Char('1');
        const bool selected = name == s.SelectedBit;
        if (on && !selected) {
            ChangeFillColor(name, C::ColorCyan, C::ColorGrey);
            ChangeFillColor(name, C::ColorCyan, C::ColorWhite);
        } else if (on) {
            ChangeFillColor(name, C::ColorYellow, C::ColorPink);
        } else if (!selected) {
            ChangeFillColor(name, offColour(polledRow), C::ColorCyan);
            ChangeFillColor(name, offColour(polledRow), C::ColorBlue);
        } else {
            ChangeFillColor(name, C::ColorPink, C::ColorYellow);
        }
    }
}

void TForm2::ResetGrid() {
    MonitorState& s = State();

    for (int i = 1; i <= RowCount; ++i) {
        if (s.Monitoring == 0) {
            // Gives a poll pass that is still under way time to finish its row.
            pause(kRowSettle);
            {
                std::lock_guard guard(s.lock);
                s.RowValue[i] = QStringLiteral("0");
            }
            TD[i]->setText(QStringLiteral("0"));
            paint(*Panel[i], C::ColorOrange);
            ChangeFillColor(QStringLiteral("TD%1").arg(i), C::ColorWhite, 0);
        } else {
            paint(*Panel[i], C::ColorOrange);
        }
        for (int k = 1; k <= RowCount; ++k) {
            StyledButton* b = BitButton[i][k];
            if (!b) continue;
            if (s.Monitoring == 0) {
                paintOff(*b, i);
            } else if (b->fill() == C::ColorPink) {
                paintOff(*b, i);
            } else if (b->fill() == C::ColorYellow) {
                paint(*b, C::ColorCyan);
            }
        }
    }

    paint(*Panel[1], C::ColorBlack);
    s.PrevSelectedRow = 1;
    s.SelectedRow = 1;

    // Every row goes back to PLC1.
    if (Switch1->isChecked()) {
        Switch1->setIsChecked(false);
        Switch1Click(Switch1);
    }
    for (int n = 9; n <= RowCount; ++n) {
        if (!RowSwitch[n]->isChecked()) continue;
        RowSwitch[n]->setIsChecked(false);
        Switch9Click(RowSwitch[n]);
    }

    if (s.Monitoring == 0 && !s.plc1HasMaker() && s.RestorePlc1Mitsubishi == 0 && s.RestorePlc1Keyence == 0 &&
        s.RestorePlc1Omron == 0) {
        std::lock_guard guard(s.lock);
        for (int i = 1; i <= RowCount; ++i) {
            s.RowOnPlc2[i] = 0;
            s.RowDevice[i].clear();
            s.RowValue[i] = QStringLiteral("0");
            s.RowValuePending[i] = 0;
        }
    }

    s.SelectedBit.clear();
    INbit->clear();
    INBitL->clear();
    OUTbit->clear();
    s.SelectedBitColumn = 0;
    s.ArrowOnDeviceField = 0;
    s.ArrowOnValueField = 0;

    if (s.PlcSwapped == 0) {
        s.RestorePlc1Mitsubishi = 0;
        s.RestorePlc1Keyence = 0;
        s.RestorePlc1Omron = 0;
    }

    QString first, last;
    {
        std::lock_guard guard(s.lock);
        first = s.RowDevice[1];
        last = s.RowDevice[RowCount];
    }
    if (s.OpenMode == 0 && first.isEmpty() && last.isEmpty()) {
        BPU->setEnabled(false);
        BPD->setEnabled(false);
    }

    // Rows that do not fit PLC1's device syntax are dropped rather than polled.
    const bool mcMaker = s.Plc1Mitsubishi == 1 || s.Plc1Keyence == 1;
    const bool fits = !first.isEmpty() && !last.isEmpty() &&
                      ((mcMaker && !startsWithDigit(first) && !startsWithDigit(last)) ||
                       (s.Plc1Omron == 1 && isOmronAddress(first) && isOmronAddress(last)));
    if (fits) {
        s.Monitoring = 1;
        return;
    }
    for (int i = 1; i <= RowCount; ++i) {
        TDB[i]->setText(QString());
        std::lock_guard guard(s.lock);
        s.RowDevice[i].clear();
    }
}

void TForm2::FCH15Click(QObject*) {
    MonitorState& s = State();
    if (s.HexBitLabels == 0) {
        s.HexBitLabels = 1;
        FCH15->setText(QStringLiteral("0-15"));
    } else {
        s.HexBitLabels = 0;
        FCH15->setText(QStringLiteral("0-F"));
    }
    BOK->setFocus();

    s.Monitoring = 0;
    ChangeFillColor(QStringLiteral("BOK"), C::ColorGrey, 0);
    ResetGrid();

    // With hexadecimal buttons the column labels count in decimal, and the
    // other way round, so both numberings are always in view.
    const bool hexButtons = s.HexBitLabels == 1;
    for (int k = 1; k <= RowCount; ++k) {
        const QString decimal = QString::number(k - 1);
        const QString hex = QString::number(k - 1, 16).toUpper();
        Lab[k]->setText(hexButtons ? decimal : hex);
        for (int r = 1; r <= RowCount; ++r) BitButton[r][k]->setText(hexButtons ? hex : decimal);
    }

    if (s.OfflineMode == 0) s.Monitoring = 1;
}
