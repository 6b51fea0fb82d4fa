// Recolouring of buttons, row panels and value fields. For the bit buttons a
// conditional recolouring is the moment a bit is seen changing state: the
// indicator labels, the output history and the announcements follow it here,
// so the callers only decide which colour a control should take.

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "ui/form.h"
#include "ui/speech.h"
#include "ui/widgets.h"

namespace {

using C = MonitorState;

struct BitButtonName {
    int row = 0;
    int bit = 0;  // 1..16, bit 1 is the least significant
};

// "B<row>_<bit>" with row and bit 1..16; anything else is no bit button.
std::optional<BitButtonName> parseBitButtonName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^B(\\d{1,2})_(\\d{1,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    const BitButtonName b{m.captured(1).toInt(), m.captured(2).toInt()};
    if (b.row < 1 || b.row > RowCount || b.bit < 1 || b.bit > RowCount) return std::nullopt;
    return b;
}

// What the operator reads for a bit: the device, ":" for the MC device
// letters and "." otherwise, then the caption, padded to two digits when the
// row's buttons count in decimal so that "D100:05" sorts with "D100:15".
QString bitReference(const QString& device, const QString& caption, bool decimalCaptions) {
    static const QString mcLetters = QStringLiteral("BDWXY");
    const bool mcDevice = !device.isEmpty() && mcLetters.contains(device.at(0));
    QString text = device + (mcDevice ? QStringLiteral(":") : QStringLiteral("."));
    if (decimalCaptions && caption.size() == 1) text += QLatin1Char('0');
    return text + caption;
}

// The newest output of the history that names `device` on PLC `plc` (1 or
// 2) and that `matches` accepts; none when there is none.
template <typename Matches>
const morvek::out::Entry* newestOutputOf(const morvek::out::OutputState& outputs, int plc, const QString& device,
                                         Matches matches) {
    const std::string text = device.toStdString();
    for (const morvek::out::Entry& entry : outputs.entries) {
        if (!morvek::out::namesOutput(entry) || !morvek::out::inShownHistory(entry)) continue;
        if (entry.plc == plc && entry.deviceText == text && matches(entry)) return &entry;
    }
    return nullptr;
}

void paint(StyleRect& rect, std::uint32_t colour) {
    rect.setFill(colour);
    rect.setStroke(colour);
}

}  // namespace

void TForm2::ChangeFillColor(const QString& Btn, std::uint32_t NewColor, std::uint32_t OldColor) {
    MonitorState& s = State();
    QWidget* control = FindComponent(Btn);
    if (!control) return;
    const bool panelColour = NewColor == C::ColorOrange || NewColor == C::ColorBlack;

    if (auto* panel = qobject_cast<StyledPanel*>(control)) {
        if (panelColour && OldColor == 0) paint(*panel, NewColor);
        return;
    }

    if (auto* edit = qobject_cast<StyledEdit*>(control)) {
        if (OldColor != 0) return;
        if (NewColor == C::ColorWhite) {
            edit->setFill(C::ColorWhite);
        } else if (NewColor == C::ColorBlue) {
            // A value field is marked while its device has a word output in
            // the history for the PLC the row is on.
            const QString name = control->objectName();
            const qsizetype d = name.indexOf(QLatin1Char('D'), 0, Qt::CaseInsensitive);
            bool ok = false;
            const int row = d < 0 ? 0 : name.mid(d + 1).toInt(&ok);
            if (!ok || row < 1 || row > RowCount) return;
            QString device;
            {
                std::lock_guard guard(s.lock);
                device = s.RowDevice[row];
            }
            const int plc = s.PlcSwapped != s.RowOnPlc2[row] ? 2 : 1;
            if (newestOutputOf(outputs_, plc, device, [](const morvek::out::Entry& e) { return e.bit == 0; }))
                edit->setFill(C::ColorBlue);
        }
        return;
    }

    auto* button = qobject_cast<StyledButton*>(control);
    if (!button || panelColour) return;

    if (OldColor == 0) {
        paint(*button, NewColor);
        if (control == BOK) return;
        // PLC2's maker buttons lie under Panel18: their mark follows them.
        if (button == BM2 || button == BO2 || button == BK2) RefreshPlc2Mark();
        if (NewColor == C::ColorGrey) button->setTextColor(readableCaptionOn(C::ColorGrey));
        return;
    }

    // A conditional recolouring: only a bit button that shows the expected
    // colour changes, and only then do its side effects happen.
    if (button->fill() != OldColor) return;
    const auto bitName = parseBitButtonName(control->objectName());
    if (!bitName) return;
    const int row = bitName->row;
    const QString caption = button->text();
    const auto* topBit = BitButton[row][RowCount];
    const bool decimalCaptions = topBit && topBit->text() == QStringLiteral("15");
    QString device;
    {
        std::lock_guard guard(s.lock);
        device = s.RowDevice[row];
    }
    const QString reference = bitReference(device, caption, decimalCaptions);
    const bool onPlc2 = s.PlcSwapped != s.RowOnPlc2[row];
    const std::uint32_t labelColour = onPlc2 ? C::ColorRed : C::ColorBlack;

    // A bit the operator switched on stays marked as his while it is on,
    // unless his newest output of it switched it off. Only a bit coming on
    // looks through the history.
    if (NewColor == C::ColorCyan) {
        const int bit = bitName->bit;
        const morvek::out::Entry* newestOfBit = newestOutputOf(outputs_, onPlc2 ? 2 : 1, device,
                                                               [bit](const morvek::out::Entry& e) { return e.bit == bit; });
        if (newestOfBit && newestOfBit->on) {
            paint(*button, C::ColorBlue);
            button->setTextColor(C::ColorBlack);
            return;
        }
    }
    // Releasing a selected bit that is on is no news: not announced.
    if (OldColor == C::ColorYellow && NewColor == C::ColorCyan) s.SuppressAnnounce = 1;
    paint(*button, NewColor);

    switch (NewColor) {
    case C::ColorPink:
        OUTbit->setTextColor(labelColour);
        OUTbit->setText(QStringLiteral("RED ") + reference);
        button->setTextColor(C::ColorBlack);
        break;
    case C::ColorYellow:
        OUTbit->setTextColor(labelColour);
        OUTbit->setText(QStringLiteral("OUT ") + reference);
        button->setTextColor(C::ColorBlack);
        break;
    case C::ColorCyan: {
        INbit->setTextColor(labelColour);
        INBitL->setTextColor(labelColour);
        INBitL->setText(reference);
        INbit->setText(QStringLiteral("IN ") + reference);
        const int selectedRow = s.SelectedRow;
        const bool selectedRowValid = selectedRow >= 1 && selectedRow <= RowCount;
        if (Switch3->isChecked() && row == selectedRow && s.SuppressAnnounce == 0 && selectedRowValid &&
            !RowWordInHistory[selectedRow]) {
            speech().speak(caption);
        }
        s.SuppressAnnounce = 0;
        button->setTextColor(C::ColorBlack);
        break;
    }
    case C::ColorGrey:
    case C::ColorWhite: {
        if (INBitL->text() == reference) INBitL->clear();
        // A bit seen off keeps its line: the history changes only by the
        // operator's outputs and CR, never by a colour.
        if (s.SelectedBit.isEmpty()) OUTbit->clear();
        if (NewColor == C::ColorGrey) button->setTextColor(readableCaptionOn(C::ColorGrey));
        break;
    }
    case C::ColorBlue:
        button->setTextColor(C::ColorBlack);
        break;
    default:
        break;
    }
}
