/*
 * Implements the grid's device-address rules on top of the maker tables in comm/device_kinds. A
 * device name is looked up from the first ASCII characters of a text, and its number is parsed and
 * formatted in that name's base. Fills and one-word steps then add the name's word step.
 * FillAddresses runs ParseDeviceAddress once and then alternates FormatDeviceAddress and StepWord,
 * while StepTextBack and StepTextForward share StepText. No function keeps any state.
 */
#include "grid/device_address.h"

#include "comm/device_kinds.h"

namespace morvek::grid {

namespace {

// The largest number a device-number conversion accepts.
constexpr qint64 kLargestNumber = 0x7FFFFFFF;

// Gives the value of a hex digit in either case, or -1. ParseNumber also rejects any digit not
// below the base, so 'A' fails in base 10.
int DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// Keyence X and Y numbers are a channel followed by one digit.
bool IsKeyenceChannelLetter(QChar letter, Maker maker) {
    return maker == Maker::Keyence && (letter == u'X' || letter == u'Y');
}

// Every maker other than Keyence maps to Mitsubishi. Every caller here checks IsMcMaker first, so
// only the two MC makers reach this.
comm::McMaker McMakerOf(Maker maker) {
    return maker == Maker::Keyence ? comm::McMaker::Keyence : comm::McMaker::Mitsubishi;
}

// The names are ASCII; a text with anything else in its first characters
// simply matches no name.
std::string AsciiPrefix(QStringView text, qsizetype length) {
    std::string out;
    for (QChar c : text.left(length)) {
        if (c.unicode() > 0x7F) break;
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

// The MC names in the tables have at most two characters (SM, ZR, TS, ...), so lookups never need
// more than this.
constexpr qsizetype kLongestName = 2;

// Hands the table lookup only the first two characters, so "SM100" is looked up as "SM".
const comm::McDeviceKind* McKindOf(QStringView text, Maker maker) {
    if (!IsMcMaker(maker)) return nullptr;
    return comm::findMcDeviceKind(McMakerOf(maker), AsciiPrefix(text, kLongestName));
}

// Unlike McKindOf, this takes a whole name, not a text: a name longer than two characters never
// matches.
const comm::McDeviceKind* McKindNamed(QStringView name, Maker maker) {
    if (!IsMcMaker(maker) || name.size() > kLongestName) return nullptr;
    return comm::mcDeviceKindNamed(McMakerOf(maker), AsciiPrefix(name, kLongestName));
}

// The cast keeps the value because ParseNumber never returns more than 0x7FFFFFFF, which fits a
// 32-bit int.
std::optional<int> ToInt(std::optional<qint64> n) {
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

bool IsMcMaker(Maker maker) { return maker == Maker::Mitsubishi || maker == Maker::Keyence; }

Maker MakerFromFlags(bool mitsubishi, bool keyence, bool omron) {
    if (mitsubishi) return Maker::Mitsubishi;
    if (keyence) return Maker::Keyence;
    if (omron) return Maker::Omron;
    return Maker::None;
}

Maker RowMaker(int row, Maker plc1, Maker plc2, bool rowOnPlc2) {
    if (row >= 0 && row <= 8) return plc1;
    if (row >= 9 && row <= kRowCount) return rowOnPlc2 ? plc2 : plc1;
    return Maker::None;
}

bool IsDeviceLetter(QChar letter) {
    return letter == u'B' || letter == u'D' || letter == u'W' || letter == u'X' || letter == u'Y';
}

// For Omron only the first character is looked at, so "D100" gives "D" and a leading digit gives
// the empty CIO name.
std::optional<QString> DeviceName(QStringView text, Maker maker) {
    if (maker == Maker::Omron) {
        const comm::FinsAreaKind* area = comm::findFinsAreaKind(AsciiPrefix(text, 1));
        if (!area) return std::nullopt;
        return QString::fromLatin1(area->name.data(), static_cast<qsizetype>(area->name.size()));
    }
    const comm::McDeviceKind* kind = McKindOf(text, maker);
    if (!kind) return std::nullopt;
    return QString::fromLatin1(kind->name.data(), static_cast<qsizetype>(kind->name.size()));
}

bool IsDeviceNameBeginning(QStringView text, Maker maker) {
    if (!IsMcMaker(maker) || text.size() > kLongestName) return false;
    return comm::isMcDeviceNameBeginning(McMakerOf(maker), AsciiPrefix(text, kLongestName));
}

// For MC, any lone character counts as incomplete, as does a text that is exactly a name, such as
// "SM". For Omron, only a bare area letter such as "D" counts; the empty CIO name never matches,
// so a bare number is complete.
bool IsIncompleteDeviceText(const QString& text, Maker maker) {
    if (IsMcMaker(maker)) {
        if (text.size() == 1 || IsDeviceNameBeginning(text, maker)) return true;
        const auto name = DeviceName(text, maker);
        return name && name->size() == text.size();
    }
    if (maker == Maker::Omron) {
        const auto name = DeviceName(text, maker);
        return name && !name->isEmpty() && name->size() == text.size();
    }
    return false;
}

QString DeviceNumberPart(const QString& text, Maker maker) {
    const auto name = DeviceName(text, maker);
    return name ? text.mid(name->size()) : text;
}

std::optional<int> DeviceNumberBase(QChar letter, Maker maker) {
    return DeviceNumberBase(QStringView(&letter, 1), maker);
}

// Omron answers 10 for any name, even one it does not know. An MC maker needs an exact name from
// its table.
std::optional<int> DeviceNumberBase(QStringView name, Maker maker) {
    if (maker == Maker::Omron) return 10;
    const comm::McDeviceKind* kind = McKindNamed(name, maker);
    if (!kind) return std::nullopt;
    return kind->base;
}

// The limit is checked after every digit, so the value never exceeds 0x7FFFFFFF before the next
// multiply, and value * 16 + 15 stays far inside qint64. For example, hex "80000000" fails at its
// last digit.
std::optional<qint64> ParseNumber(QStringView digits, int base) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        const int d = DigitValue(c);
        if (d < 0 || d >= base) return std::nullopt;
        value = value * base + d;
        if (value > kLargestNumber) return std::nullopt;
    }
    return value;
}

QString FormatNumber(qint64 number, int base) {
    // QString::number writes hex in lower case; toUpper turns "ff" into "FF".
    return QString::number(number, base).toUpper();
}

std::optional<qint64> WordStep(QChar letter, Maker maker) { return WordStep(QStringView(&letter, 1), maker); }

std::optional<qint64> WordStep(QStringView name, Maker maker) {
    if (maker == Maker::Omron) return 1;
    const comm::McDeviceKind* kind = McKindNamed(name, maker);
    if (!kind) return std::nullopt;
    // Keyence X and Y are checked before the table's bitDevice flag, so they step by a decimal 10,
    // not 0x10. For example, Keyence X15 steps to X25 and Mitsubishi X15 to X25 hex.
    if (maker == Maker::Keyence && (name == u"X" || name == u"Y")) return 10;
    return kind->bitDevice ? 0x10 : 1;
}

std::optional<qint64> StepWord(QChar letter, qint64 number, Maker maker) {
    return StepWord(QStringView(&letter, 1), number, maker);
}

std::optional<qint64> StepWord(QStringView name, qint64 number, Maker maker) {
    const auto step = WordStep(name, maker);
    if (!step) return std::nullopt;
    return number + *step;
}

ParsedAddress ParseDeviceAddress(const QString& text, Maker maker) {
    ParsedAddress result;
    if (maker == Maker::Omron) {
        // Omron texts are not upper-cased. X is rejected first because it is no Omron area.
        if (text.isEmpty() || text.startsWith(u'X')) return result;
        // A text whose first letter is no area keeps the empty name, so the whole text is parsed
        // as a number. For example, "Q5" ends as NotANumber, never UnknownLetter.
        const QString area = DeviceName(text, maker).value_or(QString());
        const auto number = ParseNumber(QStringView(text).mid(area.size()), 10);
        result.status = number ? AddressParse::Ok : AddressParse::NotANumber;
        result.address = {area, number.value_or(0)};
        return result;
    }
    if (!IsMcMaker(maker)) return result;

    const QString upper = text.toUpper();
    // Incomplete MC texts such as "S" or "SM" stay NoAddress, so they raise no error.
    if (upper.size() < 2 || IsIncompleteDeviceText(upper, maker)) return result;
    const auto name = DeviceName(upper, maker);
    if (!name) {
        result.status = AddressParse::UnknownLetter;
        return result;
    }
    // The base is dereferenced without a check because the name came from the same maker's table
    // just above.
    const auto number = ParseNumber(QStringView(upper).mid(name->size()), *DeviceNumberBase(*name, maker));
    result.status = number ? AddressParse::Ok : AddressParse::NotANumber;
    result.address = {*name, number.value_or(0)};
    return result;
}

QString FormatDeviceAddress(const DeviceAddress& address, Maker maker) {
    if (maker == Maker::Omron) {
        if (!address.letter.isEmpty() && DeviceName(address.letter, maker) != address.letter) return {};
        return address.letter + FormatNumber(address.number, 10);
    }
    const auto base = DeviceNumberBase(address.letter, maker);
    if (!base) return {};
    return address.letter + FormatNumber(address.number, *base);
}

// The first address is the start itself, and each later one adds the word step. For example,
// Mitsubishi "x10" with count 3 gives X10, X20, X30, and Keyence "X15" gives X15, X25, X35. A
// count of 0 or less leaves the list empty with status Ok.
FillResult FillAddresses(const QString& start, Maker maker, int count) {
    FillResult result;
    const ParsedAddress parsed = ParseDeviceAddress(start, maker);
    result.status = parsed.status;
    if (parsed.status != AddressParse::Ok) return result;

    DeviceAddress address = parsed.address;
    for (int i = 0; i < count; ++i) {
        result.texts.append(FormatDeviceAddress(address, maker));
        // StepWord always has a value here, because a successful parse means the letter is known
        // to the maker.
        address.number = *StepWord(address.letter, address.number, maker);
    }
    return result;
}

namespace {

enum class Direction { Back, Forward };

std::optional<QString> StepText(const QString& text, Maker plc1, Direction direction) {
    if (text.isEmpty()) return text;

    if (plc1 == Maker::Omron) {
        // An area letter goes in front of the channel's number; a bare number is a CIO channel.
        const QString area = DeviceName(text, plc1).value_or(QString());
        const auto n = ParseNumber(QStringView(text).mid(area.size()), 10);
        if (!n) {
            // Stepping back takes a non-number as 0, which has no word before it.
            if (direction == Direction::Back) return text;
            return std::nullopt;
        }
        if (direction == Direction::Forward) return area + FormatNumber(*n + 1, 10);
        return *n > 0 ? area + FormatNumber(*n - 1, 10) : text;
    }
    if (!IsMcMaker(plc1)) return text;

    // The text is not upper-cased here, so "x10" matches no name and comes back unchanged, without
    // an error.
    const auto name = DeviceName(text, plc1);
    if (!name) return text;
    const QString letter = *name;
    const auto base = DeviceNumberBase(letter, plc1);
    const auto n = ParseNumber(QStringView(text).mid(letter.size()), *base);
    if (!n) return std::nullopt;

    if (letter.size() == 1 && IsKeyenceChannelLetter(letter.front(), plc1)) {
        // A step moves by whole channels and starts the new channel at digit 0.
        const qint64 channel = *n / 10;
        if (direction == Direction::Forward) return letter + FormatNumber((channel + 1) * 10, 10);
        if (channel == 0) return text;
        return letter + FormatNumber((channel - 1) * 10, 10);
    }

    const qint64 step = *WordStep(letter, plc1);
    if (direction == Direction::Forward) return letter + FormatNumber(*n + step, *base);
    // A number below one step has no word before it. For example, Mitsubishi "X8" stays "X8" going
    // back, while going forward gives "X18".
    if (*n < step) return text;
    return letter + FormatNumber(*n - step, *base);
}

}  // namespace

std::optional<QString> StepTextBack(const QString& text, Maker plc1) {
    return StepText(text, plc1, Direction::Back);
}

std::optional<QString> StepTextForward(const QString& text, Maker plc1) {
    return StepText(text, plc1, Direction::Forward);
}

RowDeviceText ParseRowDeviceText(const QString& text) {
    RowDeviceText result;
    // "." is looked for before "-", wherever each stands. So "D10-3.5" splits into device "D10-3"
    // and bit 5.
    if (const qsizetype dot = text.indexOf(u'.'); dot >= 0) {
        result.device = text.left(dot);
        result.suffix = SuffixKind::Bit;
        const QStringView bitText = QStringView(text).mid(dot + 1);
        // Only the first character chooses the base, so "B" reads as 11 but "1F" is read as
        // decimal and leaves the bit empty.
        const bool hex = !bitText.isEmpty() && bitText.front() >= u'A' && bitText.front() <= u'F';
        result.bit = ToInt(ParseNumber(bitText, hex ? 16 : 10));
        return result;
    }
    if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        result.device = text.left(dash);
        result.suffix = SuffixKind::Count;
        // A text ending in "-", such as "D10-", leaves the count empty.
        result.count = ToInt(ParseNumber(QStringView(text).mid(dash + 1), 10));
        return result;
    }
    result.device = text;
    return result;
}

QString StripDeviceSuffix(const QString& text) {
    // Cuts at whichever mark comes first, unlike ParseRowDeviceText, which prefers ".". So
    // "D10-3.5" keeps "D10".
    qsizetype cut = text.size();
    for (QChar mark : {QChar(u'-'), QChar(u'.')}) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0 && at < cut) cut = at;
    }
    return text.left(cut);
}

std::array<QString, kRowCount> DefaultFirstPage(Maker maker) {
    std::array<QString, kRowCount> page;
    for (int i = 0; i < kRowCount; ++i) {
        // Row 16 (i = 15) gives "XF0" for Mitsubishi, "X150" for Keyence and "15" for Omron. With
        // no maker, the strings stay empty.
        switch (maker) {
        case Maker::Mitsubishi:
            page[i] = QStringLiteral("X") + FormatNumber(i * 0x10, 16);
            break;
        case Maker::Keyence:
            page[i] = QStringLiteral("X") + FormatNumber(i * 10, 10);
            break;
        case Maker::Omron:
            page[i] = FormatNumber(i, 10);
            break;
        case Maker::None:
            break;
        }
    }
    return page;
}

}  // namespace morvek::grid
