// Value formats of the rows: the mark at the left edge of each value field names the row's format
// and steps to the next with a tap; Ctrl+F does the same in the row's value or device field. The
// formats are kept with the settings and the device sets.

#include <QFont>
#include <QFontMetrics>

#include "grid/entry_rules.h"
#include "grid/grid_names.h"
#include "grid/value_format.h"
#include "ui/form.h"
#include "ui/widgets.h"

namespace {

using namespace morvek::grid;

// The mark lies over the value field's left edge; the field's text keeps clear of it.
constexpr int kMarkX = 677, kMarkY = 2, kMarkWidth = 24, kMarkHeight = 28;
constexpr int kValueTextLeft = kMarkWidth + 3;
constexpr int kMarkFont = 8;
// The value field's font, drawn smaller for a value too wide for the room beside the mark
// ("65535" in some fonts, "-2147483648" in all), down to the smallest that still reads.
constexpr int kValueFont = 18;
constexpr int kSmallestValueFont = 7;
// QLineEdit's own inner margins and the caret's pixel, beside the text margins.
constexpr int kLineEditInner = 2 + 2 + 1;
// U16, the format every row had before formats existed, is named in grey on the field itself, so
// the mark is there to tap but the eye goes to the rows that differ; the others stand on amber.
constexpr std::uint32_t kClear = 0x00FFFFFF;
constexpr std::uint32_t kDefaultCaption = 0xFF9A9A9A;
constexpr std::uint32_t kMarkFill = 0xFFFFD966;
constexpr std::uint32_t kMarkCaption = 0xFF000000;

// "S32R" is drawn as "S32" over "R": four characters do not fit the mark's width.
QString markCaption(ValueFormat format) {
    const QString code = FormatCode(format);
    return format.highWordFirst ? code.left(3) + u'\n' + code.mid(3) : code;
}

}  // namespace

void TForm2::wireValueFormatHandlers() {
    for (int n = 1; n <= RowCount; ++n) {
        // A sibling of the value field, not a child: a tap on it must not give the field the focus.
        auto* mark = new StyledButton(Panel[n]);
        mark->setGeometry(kMarkX, kMarkY, kMarkWidth, kMarkHeight);
        QFont f = mark->font();
        f.setPixelSize(kMarkFont);
        mark->setFont(f);
        mark->setWrapText(true);
        mark->setFocusPolicy(Qt::NoFocus);
        mark->raise();
        registerControl(mark, QStringLiteral("FMT%1").arg(n));
        FormatMark[n] = mark;
        TD[n]->setTextMargins(kValueTextLeft, 0, 1, 0);
        onClick(mark, [this](QObject* s) { FormatMarkClick(s); });
        SetRowFormat(n, {});
        // A bit pick copies the value field's text into the row's word. In a row whose field shows
        // its value in another format that text is no word: right after the pick (connected after
        // the pick's own handler) the row's word is put back.
        for (int k = 1; k <= RowCount; ++k)
            onClick(BitButton[n][k], [this, n](QObject*) { keepRowWordAcrossPick(n); });
    }
}

void TForm2::keepRowWordAcrossPick(int row) {
    MonitorState& s = State();
    const ValueFormat format = s.RowFormat[row];
    if (format == ValueFormat{}) return;
    // One word: the word the field's text stands for; two: the row's own word as last read.
    QString word = RowWordText(row, TD[row]->text());
    if (word.isNull()) word = QString::number(s.RowLastValue[row].load());
    std::lock_guard guard(s.lock);
    if (s.RowValue[row] == TD[row]->text()) s.RowValue[row] = word;
}

void TForm2::FitValueText(int row) {
    StyledEdit* field = TD[row];
    const QMargins margins = field->textMargins();
    const int room = field->width() - margins.left() - margins.right() - kLineEditInner;
    QFont font = field->font();
    int size = kValueFont;
    font.setPixelSize(size);
    while (size > kSmallestValueFont && QFontMetrics(font).horizontalAdvance(field->text()) > room)
        font.setPixelSize(--size);
    if (field->font().pixelSize() != size) field->setFont(font);
}

void TForm2::FormatMarkClick(QObject* Sender) {
    const int row = RowOfField(Sender, u"FMT");
    if (row == 0) return;
    SetRowFormat(row, NextFormat(State().RowFormat[row]));
}

void TForm2::SetRowFormat(int row, ValueFormat format) {
    if (row < 1 || row > RowCount) return;
    MonitorState& s = State();
    ValueFormat old;
    {
        std::lock_guard guard(s.lock);
        old = s.RowFormat[row];
        s.RowFormat[row] = format;
    }
    // A next word read for one word order is still the next word in the other.
    if (!format.twoWords() || !old.twoWords()) s.RowNextWord[row].reset();
    StyledButton* mark = FormatMark[row];
    const bool plain = format == ValueFormat{};
    mark->setText(markCaption(format));
    mark->setFill(plain ? kClear : kMarkFill);
    mark->setStroke(plain ? kClear : kMarkFill);
    mark->setTextColor(plain ? kDefaultCaption : kMarkCaption);
    // The field shows the row's word in the new format at once, unless the operator is typing there.
    const bool typing = s.EditingTD == 1 && s.FocusedField == TD[row]->objectName();
    QString word;
    {
        std::lock_guard guard(s.lock);
        word = s.RowValue[row];
    }
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!typing && ok && value >= 0 && value <= 0xFFFF && !TD[row]->text().isEmpty())
        TD[row]->setText(FormatValue(format, static_cast<std::uint16_t>(value), s.RowNextWord[row]));
    // The row's trend is of another quantity now: it starts anew from the value shown.
    if (!(old == format) && trendRecorder_) syncTrend(row);
    // The row's link reads the next word from its next exchange on.
    s.Wake.notify();
}

QString TForm2::RowWordText(int row, const QString& fieldText) {
    const ValueFormat format = State().RowFormat[row];
    if (format == ValueFormat{}) return fieldText;
    if (format.twoWords()) return QString();
    if (const auto words = ParseValue(format, fieldText)) return QString::number(words->front());
    if (const auto word = ParseWordValue(fieldText)) return QString::number(*word);
    return QString();
}

QString TForm2::FormatLineOfRows() {
    MonitorState& s = State();
    std::vector<ValueFormat> formats(s.RowFormat.begin() + 1, s.RowFormat.end());
    for (const ValueFormat& format : formats)
        if (!(format == ValueFormat{})) return ComposeFormatLine(formats);
    return QString();
}

void TForm2::ApplyFormatLine(const QString& line) {
    const std::vector<ValueFormat> formats = ParseFormatLine(line, RowCount);
    for (int n = 1; n <= RowCount; ++n) SetRowFormat(n, formats[n - 1]);
}
