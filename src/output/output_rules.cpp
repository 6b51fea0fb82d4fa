/*
 * Pure rules behind the output and history controls: row tags and bit button names, bit weights,
 * word values, history page steps, labels and rotation, and the block moves of the page keys. The
 * functions share no state. ParseBitButtonName narrows ParseRowTag, ParseWord rests on
 * parseBounded, and BlockMoveRows takes the device name, step, number base and number text from
 * the grid helpers.
 */
#include "output/output_rules.h"

namespace morvek::output {

namespace {

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Digits only, at most `maxValue`.
std::optional<int> parseBounded(const QString& text, int maxValue) {
    // allDigits already rejects an empty text, a sign or spaces; the ten-digit cap keeps
    // toLongLong within qint64, so the comparison with maxValue cannot overflow.
    if (!allDigits(text) || text.size() > 10) return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value > maxValue) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

// "B<row>_<number>": one or two digits, "_", one to nine digits ("b" too).
// Read by hand: ENT reads its pick's name before its write goes out.
std::optional<RowTag> ParseRowTag(const QString& tag) {
    const qsizetype underscore = tag.indexOf(QLatin1Char('_'));
    // A missing "_" gives indexOf -1 and fails the underscore test; an underscore at index 2 or 3
    // allows one or two row digits, and at most nine number digits keep the value within qint64.
    if (tag.size() < 4 || (tag.front() != u'B' && tag.front() != u'b') || underscore < 2 || underscore > 3 ||
        tag.size() - underscore - 1 > 9)
        return std::nullopt;
    const auto digits = [&](qsizetype from, qsizetype to) -> std::optional<qint64> {
        // An empty digit run fails: "B12_" passes the size test, but its number range 4..4 is
        // empty.
        if (to <= from) return std::nullopt;
        qint64 value = 0;
        for (qsizetype i = from; i < to; ++i) {
            const QChar c = tag.at(i);
            if (c < u'0' || c > u'9') return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    const auto row = digits(1, underscore);
    const auto number = digits(underscore + 1, tag.size());
    // Only the row is range-checked here; the number may be any value up to nine digits.
    if (!row || !number || *row < 1 || *row > RowCount) return std::nullopt;
    return RowTag{static_cast<int>(*row), *number};
}

std::optional<RowTag> ParseBitButtonName(const QString& name) {
    auto t = ParseRowTag(name);
    if (!t || t->number < 1 || t->number > RowCount) return std::nullopt;
    return t;
}

// Bit 16 gives 1 << 15 = 32768; bit 0 or 17 gives 0.
int BitWeight(int bit) { return bit >= 1 && bit <= RowCount ? 1 << (bit - 1) : 0; }

std::optional<int> ParseWord(const QString& text) { return parseBounded(text, kMaxWord); }

std::optional<int> StepPage(int page, bool down) {
    if (page < 1 || page > PageCount) return std::nullopt;
    if (down) return page == PageCount ? 1 : page + 1;
    return page == 1 ? PageCount : page - 1;
}

// The width-2 argument pads with a space, so page 1 reads "P 1".
QString PageLabel(int page) { return QStringLiteral("P%1").arg(page, 2); }

void RotatePagesToFront(PageTable<QString>& pages, int currentPage) {
    if (currentPage < 2 || currentPage > PageCount) return;
    PageTable<QString> rotated = pages;
    // Reading from the untouched `pages` while writing `rotated` avoids overwriting pages still to
    // be read; with currentPage 3 and ten pages, page 1 takes old page 3 and page 9 takes old page
    // 1.
    for (int p = 1; p <= PageCount; ++p) rotated[p] = pages[(p - 1 + currentPage - 1) % PageCount + 1];
    pages = rotated;
}

BlockMove BlockMoveRows(grid::Maker plc1, const QString& reference, bool down) {
    using grid::Maker;
    BlockMove result;
    const bool mc = plc1 == Maker::Mitsubishi || plc1 == Maker::Keyence;
    if (!mc && plc1 != Maker::Omron) return result;
    // An MC device needs a letter and a number, so two characters at least; an Omron channel may
    // be a bare number.
    if (mc ? reference.size() < 2 : reference.isEmpty()) return result;

    // The device name in front of the number: an MC device, an Omron area
    // letter or nothing before an Omron channel number.
    const auto name = grid::DeviceName(reference, plc1);
    if (mc && !name) return result;
    const QString letter = name.value_or(QString());
    const QString numberPart = reference.mid(letter.size());
    if (!down) {
        // Moving up from number 0 (or Keyence "00") has nothing before it.
        if (numberPart == QStringLiteral("0")) return result;
        if (plc1 == Maker::Keyence && numberPart == QStringLiteral("00")) return result;
    }

    // How row k's number follows from the reference: `unit` per row, the text
    // in `base`, Keyence X and Y counting channels with a bit digit behind.
    enum class Form { Hex16, Decimal, HexWord, KeyenceChannel, Omron };
    Form form;
    const auto step = grid::WordStep(letter, plc1);
    if (!mc) form = Form::Omron;
    else if (!step) return result;
    else if (*step == 10) form = Form::KeyenceChannel;
    else if (*step == 0x10) form = Form::Hex16;
    else if (grid::DeviceNumberBase(letter, plc1) == 16) form = Form::HexWord;
    else form = Form::Decimal;

    // A bit device counts sixteen points a word, in its own base (X hex, M decimal).
    const int base = mc ? grid::DeviceNumberBase(letter, plc1).value_or(10) : 10;
    QString digits = numberPart;
    // The trailing bit digit is dropped so n counts channels; a one-digit number leaves digits
    // empty and n stays 0.
    if (form == Form::KeyenceChannel) digits.chop(1);
    qint64 n = 0;
    if (!digits.isEmpty() || form != Form::KeyenceChannel) {
        const auto parsed = grid::ParseNumber(digits, base);
        if (!parsed) {
            result.status = BlockMoveStatus::NotANumber;
            return result;
        }
        n = *parsed;
    }

    const QString prefix = letter;
    auto text = [&](qint64 number) { return prefix + grid::FormatNumber(number, base); };
    for (int k = 1; k <= RowCount; ++k) {
        switch (form) {
        case Form::Hex16: {
            // With n = 512 going up, start is 256 and the rows hold 256, 272, …, 496; n up to 240
            // starts at 0.
            const qint64 start = n > 240 ? n - 256 : 0;
            result.rows[k] = text(down ? n + 16 * k : start + 16 * (k - 1));
            break;
        }
        case Form::HexWord: {
            const qint64 start = n > 16 ? n - 16 : 0;
            result.rows[k] = text(down ? n + k : start + k - 1);
            break;
        }
        case Form::Decimal:
        case Form::Omron: {
            // With n = 100, going up gives 84..99 and going down gives 101..116.
            const qint64 start = n > 15 ? n - 16 : 0;
            result.rows[k] = text(down ? n + k : start + k - 1);
            break;
        }
        case Form::KeyenceChannel: {
            const qint64 start = n > 15 ? n - 16 : 0;
            // Multiplying by ten restores the bit digit as 0, so channel 6 shows as "60" after the
            // prefix.
            result.rows[k] = prefix + QString::number(10 * (down ? n + k : start + k - 1));
            break;
        }
        }
    }
    result.status = BlockMoveStatus::Moved;
    return result;
}

}  // namespace morvek::output
