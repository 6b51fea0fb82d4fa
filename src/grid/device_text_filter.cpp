// Typing filters of the device fields. Each call removes at most one
// character: the filter runs after every edit of the operator, so a text
// typed key by key stays inside the syntax, while a bad character never
// wipes out more than itself.

#include "grid/device_address.h"

#include <algorithm>

namespace morvek::grid {

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHexLetter(QChar c) { return c >= u'A' && c <= u'F'; }
bool IsSuffixMark(QChar c) { return c == u'-' || c == u'.'; }

// Removes the character at `i`; both halves of a surrogate pair go together,
// so that no half character is ever left in a field.
QString RemoveCharacterAt(QString text, qsizetype i) {
    qsizetype from = i;
    qsizetype length = 1;
    if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) {
        from = i - 1;
        length = 2;
    } else if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        length = 2;
    }
    text.remove(from, length);
    return text;
}

// How many characters of the text name the device: the name's length, 0
// for an Omron channel number. No value when the text starts with no name.
std::optional<qsizetype> NameLength(const QString& text, Maker maker) {
    const auto name = DeviceName(text, maker);
    if (!name) return std::nullopt;
    return name->size();
}

// The text after the name: a decimal number for Mitsubishi D, M, SM, ZR,
// TN, ..., Keyence D, X and Y, and every Omron address.
bool IsDecimalForm(const QString& text, qsizetype nameLength, Maker maker) {
    return DeviceNumberBase(QStringView(text).left(nameLength), maker) == 10;
}

// A text that starts with no device name: its first character goes when no
// name starts with it, else the character that breaks the name. Only the
// beginning of a name ("S" of "SM") is kept.
QString RemoveNameBreaker(const QString& text, Maker maker) {
    if (!IsDeviceNameBeginning(text.left(1), maker)) return RemoveCharacterAt(text, 0);
    if (text.size() >= 2) return RemoveCharacterAt(text, 1);
    return text;
}

// Removes the first character after the name (or the first character) that
// is not a digit (or, with `suffixMarks`, "-" or "."). No value when there is
// none.
std::optional<QString> RemoveFirstNonDecimal(const QString& text, qsizetype nameLength, bool suffixMarks) {
    for (qsizetype i = std::max<qsizetype>(nameLength, 1); i < text.size(); ++i) {
        const QChar c = text[i];
        if (!IsAsciiDigit(c) && !(suffixMarks && IsSuffixMark(c))) return RemoveCharacterAt(text, i);
    }
    return std::nullopt;
}

// "P" and a page number 1..10 as the start device: the last digit (or the P)
// goes when the text after the P is neither empty nor such a number.
QString FilterPageForm(const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!IsAsciiDigit(text[i]) && text[i] != u'P') continue;
        const QStringView number = QStringView(text).mid(1);
        if (number.isEmpty()) return text;
        const auto page = ParseNumber(number, 10);
        if (page && *page >= 1 && *page <= 10) return text;
        return RemoveCharacterAt(text, i);
    }
    return text;
}

}  // namespace

QString FilterDeviceText(const QString& text, Maker maker) {
    const QString t = text.toUpper();
    if (maker == Maker::None) return t;
    const bool mc = IsMcMaker(maker);
    const qsizetype length = t.size();

    // Characters: the name (or Omron's first digit) is checked before any
    // other, then the others from the last to the first after the name. "0-"
    // and "0." are Omron's channel 0 with a suffix, and their second
    // character is left alone.
    if (length == 0) return t;
    const auto nameLength = NameLength(t, maker);
    if (!nameLength) return RemoveNameBreaker(t, maker);
    const qsizetype numberStart = std::max<qsizetype>(*nameLength, 1);
    const bool zeroWithSuffix = t.front() == u'0' && length >= 2 && IsSuffixMark(t[1]);
    for (qsizetype i = length - 1; i >= numberStart; --i) {
        if (i == 1 && zeroWithSuffix) continue;
        const QChar c = t[i];
        if (!IsAsciiDigit(c) && !IsSuffixMark(c) && !(mc && IsHexLetter(c))) return RemoveCharacterAt(t, i);
    }

    // Decimal numbers take no A..F, neither in the number nor in a bit suffix.
    if (IsDecimalForm(t, *nameLength, maker)) {
        if (auto shorter = RemoveFirstNonDecimal(t, *nameLength, true)) return *shorter;
    }

    // Leading zeros: X007 is typed as X7, SM007 as SM7, 007 as 7; X0, X0-4
    // and 0.5 stay.
    if (*nameLength > 0) {
        const qsizetype at = *nameLength;
        if (length >= at + 2 && t[at] == u'0' && !IsSuffixMark(t[at + 1])) return RemoveCharacterAt(t, at);
    } else if (length >= 2 && t[0] == u'0' && !IsSuffixMark(t[1])) {
        return RemoveCharacterAt(t, 0);
    }
    return t;
}

QString FilterRowDeviceTyping(const QString& text, int row, Maker plc1, Maker plc2, bool rowOnPlc2) {
    // Nothing can be typed into a row before PLC1's maker is chosen.
    if (plc1 == Maker::None) return {};
    return FilterDeviceText(text, RowMaker(row, plc1, plc2, rowOnPlc2));
}

QString FilterStartDeviceText(const QString& text, Maker plc1, bool plcSwapped,
                              bool historySwitchOn, bool plcAddressesEqual) {
    const QString t = text.toUpper();
    const bool pagesReachable = plcSwapped ? plcAddressesEqual : historySwitchOn;
    if (t.startsWith(u'P') && pagesReachable) return FilterPageForm(t);
    if (t.isEmpty()) return t;

    if (!IsMcMaker(plc1) && plc1 != Maker::Omron) return t;
    const auto nameLength = NameLength(t, plc1);
    if (!nameLength) return RemoveNameBreaker(t, plc1);
    if (IsMcMaker(plc1)) {
        for (qsizetype i = t.size() - 1; i >= *nameLength; --i) {
            if (!IsAsciiDigit(t[i]) && !IsHexLetter(t[i])) return RemoveCharacterAt(t, i);
        }
    }

    if (IsDecimalForm(t, *nameLength, plc1)) {
        if (auto shorter = RemoveFirstNonDecimal(t, *nameLength, false)) return *shorter;
    }
    return t;
}

}  // namespace morvek::grid
