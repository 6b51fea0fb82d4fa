/*
 * Converts between a row's value format and the one or two 16-bit PLC words the row shows. It
 * turns formats into the codes stored one per row in a comma-joined line, and reads them back. It
 * gives the order in which the format key steps through the formats, and it turns words into text
 * or numbers and typed text into words. Two-word formats join their words low word first, unless
 * the format is an "R" code, which puts the high word first. Typed entries are plain ASCII decimal
 * numbers within the format's range, or "$" followed by up to 4 or 8 hexadecimal digits; F32
 * accepts decimal fractions only.
 */
#include "grid/value_format.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace morvek::grid {

namespace {

// One stored code and the format it names; the table below holds each code once.
struct CodeEntry {
    const char16_t* code;
    ValueFormat format;
};

// In the order the row's mark steps through them.
constexpr CodeEntry kCodes[] = {
    {u"U16", {ValueKind::U16, false}}, {u"S16", {ValueKind::S16, false}}, {u"HEX", {ValueKind::Hex, false}},
    {u"S32", {ValueKind::S32, false}}, {u"S32R", {ValueKind::S32, true}}, {u"U32", {ValueKind::U32, false}},
    {u"U32R", {ValueKind::U32, true}}, {u"F32", {ValueKind::F32, false}}, {u"F32R", {ValueKind::F32, true}},
};

// The format as one of the table's entries: a one-word format never carries a word order.
ValueFormat normalised(ValueFormat format) {
    // Without this, a one-word format with highWordFirst set would match no table entry.
    if (!format.twoWords()) format.highWordFirst = false;
    return format;
}

std::uint32_t joinWords(ValueFormat format, std::uint16_t first, std::uint16_t second) {
    // Example: first 0x0001 and second 0x0002 join to 0x00020001 (131073), or to 0x00010002 with
    // highWordFirst.
    return format.highWordFirst ? (std::uint32_t(first) << 16) | second : (std::uint32_t(second) << 16) | first;
}

std::vector<std::uint16_t> splitWords(ValueFormat format, std::uint32_t value) {
    const auto low = static_cast<std::uint16_t>(value & 0xFFFF);
    const auto high = static_cast<std::uint16_t>(value >> 16);
    // This is the inverse of joinWords. Example: 70000 is 0x00011170, which splits into {0x1170,
    // 0x0001}, or into {0x0001, 0x1170} with highWordFirst.
    return format.highWordFirst ? std::vector<std::uint16_t>{high, low} : std::vector<std::uint16_t>{low, high};
}

bool asciiDigits(std::string_view text) {
    // Empty text fails, so "" and a lone "-" are never numbers.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "$" and one to `maxDigits` hexadecimal digits.
std::optional<std::uint32_t> rawHex(std::string_view text, std::size_t maxDigits) {
    // "$" alone is too short, and "$12345" exceeds four digits.
    if (text.size() < 2 || text.front() != '$' || text.size() - 1 > maxDigits) return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + 1, end, value, 16);
    // Any character that is not a hexadecimal digit, such as the G in "$12G", fails here.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// ASCII decimal digits with an optional leading "-" (only when `signedAllowed`), within [low, high].
std::optional<std::int64_t> decimalIn(std::string_view text, bool signedAllowed, std::int64_t low, std::int64_t high) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative && !signedAllowed) return std::nullopt;
    const std::string_view digits = negative ? text.substr(1) : text;
    // At most 18 digits keeps the value below the int64 limit before the range check.
    if (!asciiDigits(digits) || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    // The result is not checked, because the digits were already validated above.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A decimal fraction with an optional sign and exponent that a float holds as a finite number.
std::optional<float> decimalFloat(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;  // no "nan", "inf", hexadecimal floats or spaces
    }
    if (text.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    // A finite double larger than any float, such as "1e39", fails here rather than turning into
    // infinity when cast.
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace

QString FormatCode(ValueFormat format) {
    format = normalised(format);
    for (const CodeEntry& entry : kCodes)
        if (entry.format == format) return QString::fromUtf16(entry.code);
    // A format that is not in the table is stored as "U16".
    return QStringLiteral("U16");
}

std::optional<ValueFormat> FormatOfCode(QStringView code) {
    for (const CodeEntry& entry : kCodes)
        if (code == QStringView(entry.code)) return entry.format;
    // An unknown code gives no format; ParseFormatLine uses the default format in its place.
    return std::nullopt;
}

ValueFormat NextFormat(ValueFormat format) {
    format = normalised(format);
    constexpr std::size_t count = std::size(kCodes);
    for (std::size_t i = 0; i < count; ++i)
        if (kCodes[i].format == format) return kCodes[(i + 1) % count].format;
    return {};
}

QString FormatValue(ValueFormat format, std::uint16_t first, std::optional<std::uint16_t> second) {
    switch (format.kind) {
    case ValueKind::U16:
        return QString::number(first);
    case ValueKind::S16:
        return QString::number(static_cast<std::int16_t>(first));
    case ValueKind::Hex:
        // Example: 255 becomes "$00FF", with the hexadecimal digits uppercased.
        return QStringLiteral("$%1").arg(first, 4, 16, QLatin1Char('0')).toUpper();
    case ValueKind::S32:
    case ValueKind::U32:
    case ValueKind::F32:
        break;
    }
    // A two-word format whose second word is missing shows "?".
    if (!second) return QStringLiteral("?");
    const std::uint32_t value = joinWords(format, first, *second);
    // Example: the words 0xFFFF and 0xFFFF show as -1 for S32 and as 4294967295 for U32.
    if (format.kind == ValueKind::S32) return QString::number(static_cast<std::int32_t>(value));
    if (format.kind == ValueKind::U32) return QString::number(value);
    const float number = std::bit_cast<float>(value);
    if (std::isnan(number)) return QStringLiteral("NaN");
    if (std::isinf(number)) return number > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // Seven significant digits: 1.5 shows as "1.5".
    return QString::number(double(number), 'g', 7);
}

std::optional<double> ValueNumber(ValueFormat format, std::uint16_t first, std::optional<std::uint16_t> second) {
    switch (format.kind) {
    case ValueKind::U16:
    case ValueKind::Hex:
        return double(first);
    case ValueKind::S16:
        return double(static_cast<std::int16_t>(first));
    case ValueKind::S32:
    case ValueKind::U32:
    case ValueKind::F32:
        break;
    }
    if (!second) return std::nullopt;
    const std::uint32_t value = joinWords(format, first, *second);
    if (format.kind == ValueKind::S32) return double(static_cast<std::int32_t>(value));
    if (format.kind == ValueKind::U32) return double(value);
    const float number = std::bit_cast<float>(value);
    // NaN and infinities have no number.
    if (!std::isfinite(number)) return std::nullopt;
    return double(number);
}

std::optional<std::vector<std::uint16_t>> ParseValue(ValueFormat format, const QString& text) {
    // Only ASCII can be a valid entry; anything else fails below on its replacement characters.
    const std::string ascii = text.toLatin1().toStdString();
    // Non-ASCII text is refused here, before the Latin-1 copy is used.
    for (QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    const std::string_view view(ascii);
    if (!format.twoWords()) {
        std::optional<std::int64_t> word;
        // "$" hexadecimal is accepted on a signed row too: "$FFFF" is the word 65535, which shows
        // as -1.
        if (auto raw = rawHex(view, 4)) word = *raw;
        else if (format.kind == ValueKind::S16) word = decimalIn(view, true, -32768, 32767);
        else word = decimalIn(view, false, 0, 65535);
        if (!word) return std::nullopt;
        // The mask turns a negative signed value into its word: -5 becomes 65531.
        return std::vector<std::uint16_t>{static_cast<std::uint16_t>(*word & 0xFFFF)};
    }
    std::optional<std::uint32_t> value;
    // F32 accepts no "$" form, so "$3FC00000" fails.
    if (format.kind == ValueKind::F32) {
        if (auto number = decimalFloat(view)) value = std::bit_cast<std::uint32_t>(*number);
    } else if (auto raw = rawHex(view, 8)) {
        value = *raw;
    } else if (format.kind == ValueKind::S32) {
        if (auto number = decimalIn(view, true, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()))
            value = static_cast<std::uint32_t>(static_cast<std::int32_t>(*number));
    } else if (auto number = decimalIn(view, false, 0, std::numeric_limits<std::uint32_t>::max())) {
        // The U32 maximum, 4294967295, is ten digits, well within the 18-digit limit.
        value = static_cast<std::uint32_t>(*number);
    }
    if (!value) return std::nullopt;
    return splitWords(format, *value);
}

QString ComposeFormatLine(const std::vector<ValueFormat>& formats) {
    QStringList codes;
    for (const ValueFormat& format : formats) codes << FormatCode(format);
    // Example: {U16, S32 with high word first} gives "U16,S32R".
    return codes.join(u',');
}

std::vector<ValueFormat> ParseFormatLine(const QString& line, int count) {
    // The result always has max(count, 0) entries. Codes that are missing or unknown leave the
    // default format, and codes beyond count are ignored.
    std::vector<ValueFormat> formats(static_cast<std::size_t>(std::max(count, 0)));
    const QStringList codes = line.split(u',');
    for (int i = 0; i < count && i < codes.size(); ++i)
        formats[i] = FormatOfCode(QStringView(codes[i]).trimmed()).value_or(ValueFormat{});
    return formats;
}

}  // namespace morvek::grid
