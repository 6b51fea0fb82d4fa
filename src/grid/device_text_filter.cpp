// Typing filters of the device fields. Each call removes at most one
// character: the filter runs after every edit of the operator, so a text
// typed key by key stays inside the syntax, while a bad character never
// wipes out more than itself.

#include "grid/device_address.h"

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

bool IsFirstCharacterAllowed(QChar c, Maker maker) {
    return IsMcMaker(maker) ? IsDeviceLetter(c) : IsAsciiDigit(c);
}

// A decimal address: Mitsubishi D, Keyence D, X and Y, every Omron number.
bool IsDecimalForm(const QString& text, Maker maker) {
    return !text.isEmpty() && DeviceNumberBase(text.front(), maker) == 10;
}

// Removes the first character after the first one that is not a digit (or,
// with `suffixMarks`, "-" or "."). No value when there is none.
std::optional<QString> RemoveFirstNonDecimal(const QString& text, bool suffixMarks) {
    for (qsizetype i = 1; i < text.size(); ++i) {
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

    // Characters: the first one is checked before any other, then the others
    // from the last to the second. "0-" and "0." are Omron's channel 0 with a
    // suffix, and their second character is left alone.
    if (length == 0) return t;
    if (!IsFirstCharacterAllowed(t.front(), maker)) return RemoveCharacterAt(t, 0);
    const bool zeroWithSuffix = t.front() == u'0' && length >= 2 && IsSuffixMark(t[1]);
    for (qsizetype i = length - 1; i >= 1; --i) {
        if (i == 1 && zeroWithSuffix) continue;
        const QChar c = t[i];
        if (!IsAsciiDigit(c) && !IsSuffixMark(c) && !(mc && IsHexLetter(c))) return RemoveCharacterAt(t, i);
    }

    // Decimal numbers take no A..F, neither in the number nor in a bit suffix.
    if (IsDecimalForm(t, maker)) {
        if (auto shorter = RemoveFirstNonDecimal(t, true)) return *shorter;
    }

    // Leading zeros: X007 is typed as X7, 007 as 7; X0, X0-4 and 0.5 stay.
    if (mc) {
        if (length >= 3 && t[1] == u'0' && !IsSuffixMark(t[2])) return RemoveCharacterAt(t, 1);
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

    if (IsMcMaker(plc1)) {
        if (!IsDeviceLetter(t.front())) return RemoveCharacterAt(t, 0);
        for (qsizetype i = t.size() - 1; i >= 1; --i) {
            if (!IsAsciiDigit(t[i]) && !IsHexLetter(t[i])) return RemoveCharacterAt(t, i);
        }
    } else if (plc1 == Maker::Omron && !IsAsciiDigit(t.front())) {
        return RemoveCharacterAt(t, 0);
    }

    if (IsDecimalForm(t, plc1)) {
        if (auto shorter = RemoveFirstNonDecimal(t, false)) return *shorter;
    }
    return t;
}

}  // namespace morvek::grid
