/*
 * Pure rules behind the grid's entry handlers. They parse range counts, bit picks and 16-bit
 * values, filter a value field's text after each keystroke, and check a device text against what
 * the maker's MC or FINS frame parser accepts. Device syntax comes from DeviceName,
 * DeviceNumberBase, ParseDeviceAddress and FillAddresses. No function keeps state, so the handlers
 * may call them in any order.
 */
#include "grid/entry_rules.h"

#include "comm/fins_frame.h"
#include "comm/mc_frame.h"

#include <algorithm>

namespace morvek::grid {

namespace {

constexpr int kLargestWord = 0xFFFF;
constexpr int kLargestBit = 15;
constexpr int kHexDigitsOfWord = 4;

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The value of an ASCII hexadecimal digit (either case), or -1.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

bool IsAsciiHexDigit(QChar c) { return HexDigitValue(c) >= 0; }

// The value of a text of ASCII digits, or no value above 65535 (however many
// digits it has).
std::optional<int> DecimalWord(QStringView digits) {
    // The value is checked after each digit, so it never exceeds 655359 and a long run of digits
    // cannot overflow int. For example, "65536" stops at its fifth digit.
    if (digits.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (!IsAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > kLargestWord) return std::nullopt;
    }
    return value;
}

bool AllAsciiDigits(QStringView text) {
    for (QChar c : text)
        if (!IsAsciiDigit(c)) return false;
    return true;
}

}  // namespace

// The last row fails both tests because each needs row < kRowCount. Row 12 with rowOnPlc2 false
// takes plc1. Row 5 with rowOnPlc2 true passes neither test and gets no value.
std::optional<Maker> RangeFillRule(Maker plc1, Maker plc2, int row, bool rowOnPlc2) {
    if (plc1 == Maker::None) return std::nullopt;
    if (row >= 1 && row < kRowCount && !rowOnPlc2) return plc1;
    if (row >= 9 && row < kRowCount && rowOnPlc2 && plc2 != Maker::None) return plc2;
    return std::nullopt;
}

RangeFillPlan PlanRangeFill(const QString& device, Maker rule, int row, qint64 count) {
    RangeFillPlan plan;
    const ParsedAddress parsed = ParseDeviceAddress(device, rule);
    switch (parsed.status) {
    case AddressParse::NoAddress:
        plan.status = RangeFill::NoAddress;
        return plan;
    case AddressParse::UnknownLetter:
        plan.status = RangeFill::UnknownLetter;
        return plan;
    case AddressParse::NotANumber:
        plan.status = RangeFill::NotANumber;
        return plan;
    case AddressParse::Ok:
        break;
    }
    // Counted in 64 bits: no count, however large, wraps back inside the grid.
    if (static_cast<qint64>(row) + count - 1 > kRowCount) {
        plan.status = RangeFill::PassesLastRow;
        return plan;
    }
    plan.status = RangeFill::Filled;
    // Once past the row check, count is at most kRowCount + 1 - row, so the cast to int keeps its
    // value. Count 0 gives Filled with an empty list. For example, row 14 with count 3 reaches 16
    // and fills rows 14..16, while count 4 reaches 17 and was refused above.
    if (count > 0) plan.texts = FillAddresses(device, rule, static_cast<int>(count)).texts;
    return plan;
}

std::optional<qint64> RangeCount(const QString& countText) {
    constexpr qint64 kCap = qint64(1) << 40;  // far past row 16, far from overflow
    if (countText.isEmpty()) return std::nullopt;
    qint64 count = 0;
    for (QChar c : countText) {
        if (!IsAsciiDigit(c)) return std::nullopt;
        // The cap is applied at every digit, so count * 10 stays far below the qint64 limit. A
        // text of any length therefore ends at 2^40, which is still past any row.
        count = std::min(kCap, count * 10 + (c.unicode() - u'0'));
    }
    return count;
}

std::optional<int> PickedBit(const QString& bitText) {
    if (bitText.isEmpty()) return std::nullopt;
    const QChar first = bitText.front();
    // Only upper-case A..F switch to base 16, so a lower-case letter is read as decimal. "F" gives
    // 15, while "FF" (255) and "16" exceed 15 and give no value.
    const bool hex = first >= u'A' && first <= u'F';
    const auto bit = ParseNumber(bitText, hex ? 16 : 10);
    if (!bit || *bit > kLargestBit) return std::nullopt;
    return static_cast<int>(*bit);
}

bool FrameCarriesDevice(const QString& device, Maker maker) {
    const std::string text = device.toStdString();
    switch (maker) {
    case Maker::Mitsubishi:
        return comm::parseMcDevice(comm::McMaker::Mitsubishi, text).has_value();
    case Maker::Keyence:
        return comm::parseMcDevice(comm::McMaker::Keyence, text).has_value();
    case Maker::Omron:
        return comm::parseFinsWord(text).has_value();
    case Maker::None:
        break;
    }
    return true;
}

bool DeviceBeyondFrameRange(const QString& device, Maker maker) {
    if (device.isEmpty() || maker == Maker::None) return false;
    const auto name = DeviceName(device, maker);
    // There is no name when the letter is not the maker's. A text that is only a name has no
    // number to test. Both cases are outside this rule.
    if (!name || name->size() == device.size()) return false;
    const QStringView digits = QStringView(device).mid(name->size());
    const int base = *DeviceNumberBase(*name, maker);
    for (QChar c : digits) {
        const int d = HexDigitValue(c);
        // A character that is not a digit of the device's base, or any lower-case hex letter, puts
        // the text outside the maker's syntax, so the result is false before the frame is asked.
        if (d < 0 || d >= base || (c >= u'a' && c <= u'f')) return false;
    }
    return !FrameCarriesDevice(device, maker);
}

ValueTyping FilterValueTyping(const QString& text) {
    using Action = ValueTyping::Action;
    QString corrected;
    const bool hex = text.startsWith(u'$');
    if (hex) {
        const QString upper = text.toUpper();
        corrected = QStringLiteral("$");
        for (QChar c : QStringView(upper).mid(1)) {
            // The size test adds a digit only while the text holds at most three digits after "$".
            // For example, "$1a2b3" upper-cases to "$1A2B3", keeps "$1A2B" and is returned as
            // Correct.
            if (IsAsciiHexDigit(c) && corrected.size() <= kHexDigitsOfWord) corrected += c;
        }
    } else {
        // "007" becomes "0" at once, while a lone "0" or "05" is kept.
        if (text.size() >= 2 && text.startsWith(QStringLiteral("00"))) return {Action::SetNow, QStringLiteral("0")};
        if (!AllAsciiDigits(text)) return {Action::SetNow, QString()};
        corrected = text;
    }
    if (corrected.isEmpty() || corrected == QStringLiteral("$")) return {};
    if (corrected != text) return {Action::Correct, corrected};
    return {};
}

ValueTyping FilterSignedValueTyping(const QString& text) {
    using Action = ValueTyping::Action;
    if (!text.startsWith(u'-')) return FilterValueTyping(text);
    const QString digits = text.mid(1);
    if (digits.isEmpty()) return {};
    // A "$" after the sign is no signed decimal: the field is emptied as for any other character.
    if (digits.startsWith(u'$')) return {Action::SetNow, QString()};
    const ValueTyping rest = FilterValueTyping(digits);
    // If the digits are kept, the signed text is kept too. An emptying SetNow empties the whole
    // field, sign included, and "-00" comes back as "-0".
    if (rest.action == Action::Keep) return {};
    if (rest.text.isEmpty()) return {Action::SetNow, QString()};
    return {rest.action, u'-' + rest.text};
}

bool ValueTextBeyondWord(QStringView text) {
    return !text.isEmpty() && AllAsciiDigits(text) && !DecimalWord(text);
}

std::optional<int> ParseWordValue(const QString& text) {
    if (text.startsWith(u'$')) {
        const QStringView digits = QStringView(text).mid(1);
        if (digits.isEmpty() || digits.size() > kHexDigitsOfWord) return std::nullopt;
        int value = 0;
        for (QChar c : digits) {
            if (!IsAsciiHexDigit(c)) return std::nullopt;
            value = value * 16 + HexDigitValue(c);
        }
        return value;
    }
    return DecimalWord(text);
}

}  // namespace morvek::grid
