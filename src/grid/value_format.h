#pragma once
// How a row's value field shows the row's word: unsigned or signed 16-bit, hexadecimal, or a 32-bit
// signed, unsigned or IEEE 754 single value over the row's word and the next one, in either word
// order. The short codes name a format on the row's mark and in the files. Pure; any thread.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace morvek::grid {

enum class ValueKind : std::uint8_t { U16, S16, Hex, S32, U32, F32 };

struct ValueFormat {
    ValueKind kind = ValueKind::U16;
    // 32-bit formats only: the row's own word holds the high half (code suffix "R"). Off: the row's
    // word is the low half, as MC and FINS PLCs keep a double word.
    bool highWordFirst = false;
    bool operator==(const ValueFormat&) const = default;
    // The value spans the row's word and the next one.
    bool twoWords() const { return kind == ValueKind::S32 || kind == ValueKind::U32 || kind == ValueKind::F32; }
};

// "U16", "S16", "HEX", "S32", "U32", "F32", "S32R", "U32R", "F32R".
QString FormatCode(ValueFormat format);
// The format a code names (upper case, as written); no value for anything else.
std::optional<ValueFormat> FormatOfCode(QStringView code);
// The format after `format` in the order the row's mark steps through, back to U16 after the last.
ValueFormat NextFormat(ValueFormat format);

// The value as the format shows it: "65531", "-5", "$FFFB", "70000", "1.5"; a float that is no
// number shows "NaN", "Inf" or "-Inf". A two-word format without its second word shows "?".
QString FormatValue(ValueFormat format, std::uint16_t first, std::optional<std::uint16_t> second = std::nullopt);

// The same value as a number (a trend plots it); no value for a two-word format without its second
// word and for a float that is no finite number.
std::optional<double> ValueNumber(ValueFormat format, std::uint16_t first, std::optional<std::uint16_t> second);

// The words a text entered in the format stands for, in the device's order: the row's word first,
// then (two-word formats) the next word. Integers in ASCII decimal, "-" for the signed ones; "$"
// and hexadecimal digits give the raw value (at most four digits for one word, eight for two);
// F32 takes a decimal fraction with an optional exponent. Refused: empty or malformed texts,
// values out of the format's range, and NaN or infinity.
std::optional<std::vector<std::uint16_t>> ParseValue(ValueFormat format, const QString& text);

// The formats of a run of rows as one line of their codes separated by commas ("S16,U16,S32").
QString ComposeFormatLine(const std::vector<ValueFormat>& formats);
// The formats of `count` rows from such a line: a code that is missing, empty or unknown means U16
// for its row; codes past `count` are ignored.
std::vector<ValueFormat> ParseFormatLine(const QString& line, int count);

}  // namespace morvek::grid
