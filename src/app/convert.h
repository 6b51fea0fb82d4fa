#pragma once
// Text to number conversions that end the current event with an error report
// when the text is not a number. Any thread.

#include <QString>
#include <stdexcept>
#include <string>

// Raised by a failed conversion; the window's event dispatch shows its message.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Decimal integer (optional sign, surrounding blanks refused) or raises EConvertError.
inline int StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Hexadecimal digits without prefix, or raises EConvertError.
inline int HexToInt(const QString& digits) {
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    if (!ok || digits.startsWith(u'-') || digits.startsWith(u'+'))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    return value;
}

// Decimal integer within min..max, or raises EConvertError: a number the field
// cannot carry is refused, never wrapped into another one.
inline int StrToIntInRange(const QString& text, int min, int max) {
    const int value = StrToInt(text);
    if (value < min || value > max)
        throw EConvertError(QStringLiteral("'%1' is not a valid value (%2..%3)").arg(text).arg(min).arg(max));
    return value;
}
