/*
 * Decides, with no widgets and no shared state, what each keypad key does to the text of the field
 * it serves. KeypadTargetFor picks the field from the focus record, and ApplyKeypadKey splits that
 * field's text into Parts. It then dispatches by key, field kind and maker to a helper that
 * returns one of three KeypadResults: a new text with the caret at its end, a virtual key to post,
 * or nothing. Before the first character key after a field is entered, the caller runs
 * FreshFieldEdit, so the helpers see an emptied field or only its device letter. The entry rules
 * at the end judge whole texts for the fields' typing filters and for presets.
 */
#include "input/keypad_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include "grid/entry_rules.h"
#include "ui/virtual_keys.h"

namespace morvek::input {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c) { return isDigit(c) || (c >= u'A' && c <= u'F'); }
// Only these five letters count as a device letter; a text starting with any other character is
// treated as having no device yet.
bool isDeviceLetter(QChar c) { return QStringView(u"BDWXY").contains(c); }

// Letters whose number the maker writes in hex / in decimal.
bool isHexLetter(QChar c, Maker maker) {
    // For any maker other than these two, both tests are false, so no digit is accepted after a
    // device letter.
    if (maker == Maker::Mitsubishi) return QStringView(u"BWXY").contains(c);
    if (maker == Maker::Keyence) return QStringView(u"BW").contains(c);
    return false;
}
bool isDecimalLetter(QChar c, Maker maker) {
    if (maker == Maker::Mitsubishi) return c == u'D';
    if (maker == Maker::Keyence) return QStringView(u"DXY").contains(c);
    return false;
}

// A null QChar outside the text keeps short texts from indexing past their end; comparisons with
// letters or digits then simply fail.
QChar charAt(const QString& s, qsizetype i) { return i >= 0 && i < s.size() ? s.at(i) : QChar(); }

struct Parts {
    QString text;
    QChar first, second, last;
    QString base;  // the text without its last character; the text itself below two characters
    // Set only for a non-empty text selected from 0 to its end; the character helpers then replace
    // the text instead of appending to it.
    bool wholeSelected = false;
};

Parts partsOf(const FieldEdit& e) {
    Parts p;
    p.text = e.text;
    p.first = charAt(e.text, 0);
    p.second = charAt(e.text, 1);
    p.last = charAt(e.text, e.text.size() - 1);
    // "X10" gives base "X1", but "X" gives base "X", so a number can still grow in front of a kept
    // "0" on a one-letter text.
    p.base = e.text.size() < 2 ? e.text : e.text.left(e.text.size() - 1);
    p.wholeSelected = !e.text.isEmpty() && e.selectionStart == 0 && e.selectionLength == e.text.size();
    return p;
}

// The caret goes to the end of the new text; inject leaves text empty so the field itself handles
// the posted key.
KeypadResult setText(const QString& text) { return {text, static_cast<int>(text.size()), 0}; }
KeypadResult inject(quint16 key) { return {std::nullopt, 0, key}; }
KeypadResult nothing() { return {}; }

// The start-device field under Mitsubishi or Keyence: a letter starts over
// with a final "0"; the number grows in front of that "0".
KeypadResult startDeviceMcKey(Maker maker, const QString& key, const Parts& p) {
    const QChar k = key.at(0);
    // A device letter starts over when the text has no device yet, is a lone letter or is wholly
    // selected: "X" then "Y" gives "Y0".
    if ((p.text.isEmpty() || p.text.size() == 1 || !isDeviceLetter(p.first) || p.wholeSelected) &&
        isDeviceLetter(k))
        return setText(key + u'0');
    if (p.text.isEmpty()) return nothing();
    const bool accepted = (isHexLetter(p.first, maker) && isHexDigit(k)) || (isDecimalLetter(p.first, maker) && isDigit(k));
    // A second "0" after a leading zero is refused ("X0" + "0"); otherwise the key goes in front
    // of the kept zero: "X0" + "5" gives "X" + "5" + "0" = "X50".
    if (!accepted || (p.second == u'0' && k == u'0')) return nothing();
    return setText(p.base + key + u'0');
}

// An Omron address: a channel number, digits only, no leading zero.
KeypadResult omronKey(const QString& key, const Parts& p, bool suffixesAllowed) {
    const QChar k = key.at(0);
    if (!isDigit(k)) return nothing();
    // A text left over from a device address, or a wholly selected one, is replaced by the digit.
    if (p.text.isEmpty() || isDeviceLetter(p.first) || p.wholeSelected) return setText(key);
    const bool afterSuffix = suffixesAllowed && (p.last == u'-' || p.last == u'.');
    // Digits append unless the number is a lone leading "0": "12" + "3" gives "123", "0" + "3" is
    // refused, and only a row field accepts "0." + "3".
    if (p.first != u'0' || afterSuffix) return setText(p.text + key);
    return nothing();
}

KeypadResult rowDeviceMcKey(Maker maker, const QString& key, const Parts& p) {
    const QChar k = key.at(0);
    // Start over with a device letter.
    if (p.text.isEmpty() || !isDeviceLetter(p.first) || p.wholeSelected) {
        // B, X and Y start with a kept "0" that later digits go in front of; D and W start bare.
        if (k == u'B' || k == u'X' || k == u'Y') return setText(key + u'0');
        if (k == u'D' || k == u'W') return setText(key);
        return nothing();
    }
    // A digit 1..9 or A..F after a leading zero is accepted for any letter; the zero is then
    // dropped below.
    const bool oneToF = (k >= u'1' && k <= u'9') || (k >= u'A' && k <= u'F');
    const bool accepted = (isHexLetter(p.first, maker) && isHexDigit(k)) ||
                          (p.text.size() >= 2 && p.second == u'0' && oneToF) ||
                          (isDecimalLetter(p.first, maker) && isDigit(k)) || (p.last == u'-' && isDigit(k)) ||
                          (p.last == u'.' && isHexDigit(k));
    if (!accepted) return nothing();

    const bool hasMinus = p.text.contains(u'-');
    const bool hasDot = p.text.contains(u'.');
    QString text = p.text;
    // "D0" + "0" is refused; "D0" + "5" loses its zero at the next line and becomes "D5".
    if (text.size() > 1 && k == u'0' && p.second == u'0') return nothing();  // no second leading zero
    if (text.size() > 1 && !hasMinus && !hasDot && k != u'0' && p.second == u'0') text.remove(1, 1);

    // After a "-", only a digit may follow directly; once a character follows the "-", later
    // accepted keys simply append: "D100-" + "3" gives "D100-3".
    if (hasMinus) return p.last == u'-' && !isDigit(k) ? nothing() : setText(text + key);
    if (hasDot) return p.last == u'.' && !isHexDigit(k) ? nothing() : setText(text + key);

    const QChar f = p.first;
    if (maker == Maker::Mitsubishi) {
        // Mitsubishi B, X and Y keep their final "0": "Y20" + "F" gives "Y2F0"; D and W append:
        // "D12" + "3" gives "D123".
        if (f == u'B' || f == u'X' || f == u'Y') return setText(p.base + key + u'0');
        return setText(text + key);  // D, W
    }
    // Keyence writes X and Y in decimal and B in hex, always in front of the kept "0".
    if ((f == u'X' || f == u'Y') && isDigit(k)) return setText(p.base + key + u'0');
    if (f == u'B' && isHexDigit(k)) return setText(p.base + key + u'0');
    if ((f == u'D' && isDigit(k)) || (f == u'W' && isHexDigit(k))) return setText(text + key);
    // A letter A..F on a decimal device: the text stays as it was.
    return setText(text + u'0');
}

// Backspace in a MC address whose number ends in a kept "0": the digit in
// front of that "0" goes.
KeypadResult rowDeviceMcBackspace(const Parts& p) {
    // Texts starting with "0", D or W have no kept zero, so backspace removes their last
    // character.
    const bool plainEnd = p.first == u'0' || p.first == u'D' || p.first == u'W';
    // The digit before the kept zero goes: "X1A0" gives "X1" + "0" = "X10".
    if (!p.text.isEmpty() && !plainEnd && p.text.size() > 1 && p.last == u'0')
        return setText(p.text.left(p.text.size() - 2) + u'0');
    // A trailing suffix goes alone: "X10-" gives "X10"; a lone "D" becomes empty.
    if (plainEnd || (p.text.size() >= 2 && (p.last == u'-' || p.last == u'.')))
        return setText(p.text.left(p.text.size() - 1));
    // Anything else, such as an empty text or a single B, X or Y, is left to the field's own
    // backspace.
    return inject(vk::Back);
}

// A 32-bit or float row's value: a sign, decimal digits (a float's "." among
// them) or "$" and up to eight hex digits; the entry judges the range.
KeypadResult wideValueKey(const QString& key, const Parts& p) {
    // The whole text, sign and "." included, may hold at most 16 characters.
    constexpr qsizetype kLongest = 16;
    const QChar k = key.at(0);
    if (k == u'$') return p.text.isEmpty() || p.wholeSelected ? setText(key) : nothing();
    const QString text = p.text.isEmpty() || p.wholeSelected ? key : p.text + key;
    if (text.size() > kLongest) return nothing();
    // Hex digits follow "$" up to eight of them, nine characters with the "$"; a wholly selected
    // hex text falls through to the digit rule.
    if (p.first == u'$' && !p.wholeSelected) return isHexDigit(k) && text.size() <= 9 ? setText(text) : nothing();
    // "-" and "." arrive as their own keys, so only decimal digits pass here.
    if (!isDigit(k)) return nothing();
    // No digit after a lone leading zero ("07"), as on a one-word row.
    if (!p.wholeSelected && (p.text == u"0" || p.text == u"-0")) return nothing();
    return setText(text);
}

KeypadResult valueKey(const QString& key, const Parts& p, ValueEntry value) {
    // One-word rows check every resulting text against IsValidValueText, so a key is refused as
    // soon as the text stops being a valid word.
    if (value.twoWords) return wideValueKey(key, p);
    const QChar k = key.at(0);
    // "$" starts a hexadecimal word; its digits 0..9 and A..F follow.
    if (k == u'$') return p.text.isEmpty() || p.wholeSelected ? setText(key) : nothing();
    if (p.first == u'$' && !p.wholeSelected) {
        if (!isHexDigit(k)) return nothing();
        const QString text = p.text + key;
        // Four hex digits are the most a word takes: "$FFF" + "F" is accepted, "$FFFF" + "0" is
        // refused.
        return IsValidValueText(text) || text == u"$" ? setText(text) : nothing();
    }
    if (!isDigit(k)) return nothing();
    if (p.first == u'-' && !p.wholeSelected) {
        // The digits after a signed row's "-" follow the decimal rule.
        const QString digits = p.text.mid(1) + key;
        // The check runs on the digits without the sign, so "-0" + "5" is refused like "05".
        if (digits.size() > 1 && digits.front() == u'0') return nothing();
        return IsValidValueText(digits) ? setText(p.text + key) : nothing();
    }
    QString text;
    // An empty or wholly selected text is replaced; a lone "0" refuses any further digit ("0" +
    // "7").
    if (p.text.isEmpty() || p.wholeSelected) text = key;
    else if (p.first != u'0') text = p.text + key;
    else return nothing();
    // A key that would take the value out of one word is refused.
    return IsValidValueText(text) ? setText(text) : nothing();
}

// Connection fields: digits go where the caret is, replacing a selection.
KeypadResult connectionKey(KeypadField field, const QString& key, const FieldEdit& e) {
    if (!isDigit(key.at(0))) return nothing();
    QString text = e.text;
    int cursor = e.cursor;
    // A selection start of -1 or a zero length means no selection, and the caret is used as it is.
    if (e.selectionStart >= 0 && e.selectionLength > 0) {
        text.remove(e.selectionStart, e.selectionLength);
        cursor = e.selectionStart;
    }
    // The caret is clamped so that a stale position cannot index outside the text.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    text.insert(cursor, key);
    cursor += static_cast<int>(key.size());
    switch (field) {
    case KeypadField::Port:
        // A port or node text out of range empties the field instead of refusing the key: "6553" +
        // "6" on a port gives an empty field.
        if (FilterPortText(text).isEmpty()) return setText(QString());
        break;
    case KeypadField::Node:
        if (FilterNodeText(text).isEmpty()) return setText(QString());
        break;
    case KeypadField::ScanTime:
        // A scan time above 10000 refuses the key; the address field takes any digit here.
        if (!IsNumberInRange(text, 0, kScanTimeMax)) return nothing();
        break;
    default:
        break;
    }
    // Unlike the other helpers, the caret stays just after the inserted key and does not go to the
    // end.
    return {text, cursor, 0};
}

}  // namespace

KeypadTarget KeypadTargetFor(const KeypadFocus& f, KeypadKey key) {
    const KeypadField focusedKind = FieldKindOfName(f.focusedField);
    // A row device field takes "-" and "." only while no preset field has the focus.
    if (key == KeypadKey::Minus || key == KeypadKey::Dot) {
        if (f.focusedPresetField.isEmpty() && focusedKind == KeypadField::RowDevice)
            return {KeypadField::RowDevice, f.focusedField};
        if (key == KeypadKey::Dot && focusedKind == KeypadField::Address) return {KeypadField::Address, f.focusedField};
        // "-" serves a value field only on a signed row and "." only on a float row; neither sign
        // is checked again in ApplyKeypadKey.
        if (key == KeypadKey::Minus && f.signedValue && focusedKind == KeypadField::RowValue)
            return {KeypadField::RowValue, f.focusedField};
        if (key == KeypadKey::Dot && f.floatValue && focusedKind == KeypadField::RowValue)
            return {KeypadField::RowValue, f.focusedField};
        // "-" and "." fall back to a focused preset field even outside a file mode, unlike the
        // character keys.
        if (!f.focusedPresetField.isEmpty()) return {KeypadField::Preset, f.focusedPresetField};
        return {};
    }
    // The editing flags are tried in this order and the first one set wins; the row targets carry
    // no name, so the caller serves the selected row.
    if (f.editingTDB0) return {KeypadField::StartDevice, {}};
    if (f.editingTDB) return {KeypadField::RowDevice, {}};
    if (f.editingTD) return {KeypadField::RowValue, {}};
    if (f.editingTIP) return {KeypadField::Address, QStringLiteral("TIP")};
    if (f.editingTP) return {KeypadField::Port, QStringLiteral("TP")};
    if (f.editingTIP2) return {KeypadField::Address, QStringLiteral("TIP2")};
    if (f.editingTP2) return {KeypadField::Port, QStringLiteral("TP2")};
    if (f.editingNODE) return {KeypadField::Node, QStringLiteral("NODE")};
    if (f.editingSCANTIME) return {KeypadField::ScanTime, QStringLiteral("SCANTIME")};
    // Backspace in a preset field is the field's own.
    if (key != KeypadKey::Backspace && !f.focusedPresetField.isEmpty() && f.fileMode)
        return {KeypadField::Preset, f.focusedPresetField};
    return {};
}

KeypadResult ApplyKeypadKey(KeypadField field, Maker maker, KeypadKey key, const QString& caption,
                            const FieldEdit& edit, ValueEntry value) {
    const Parts p = partsOf(edit);
    const bool mc = maker == Maker::Mitsubishi || maker == Maker::Keyence;

    if (key == KeypadKey::Backspace) {
        KeypadResult r = inject(vk::Back);
        // The start device field drops the digit before its kept zero, as the row device does:
        // "X1A0" gives "X10".
        if (field == KeypadField::StartDevice && mc && p.text.size() >= 2 && p.last == u'0')
            r = setText(p.text.left(p.text.size() - 2) + u'0');
        else if (field == KeypadField::RowDevice && mc)
            r = rowDeviceMcBackspace(p);
        // Fields that type at the caret take the posted backspace where the caret is; the other
        // fields, which type at the end, get their caret moved there first unless a selection
        // exists.
        const bool typesAtCaret = field == KeypadField::Address || field == KeypadField::Port ||
                                  field == KeypadField::Node || field == KeypadField::ScanTime || field == KeypadField::None;
        if (r.injectKey != 0 && !typesAtCaret && edit.selectionLength == 0) r.caretToEnd = true;
        return r;
    }

    // CLR empties any served field and does nothing when no field is served.
    if (key == KeypadKey::Clear) return field == KeypadField::None ? nothing() : setText(QString());

    if (key == KeypadKey::Minus || key == KeypadKey::Dot) {
        const QString ch = key == KeypadKey::Minus ? QStringLiteral("-") : QStringLiteral(".");
        switch (field) {
        case KeypadField::RowDevice: {
            // A suffix needs at least a letter and one digit under Mitsubishi or Keyence ("X1")
            // and one digit under Omron; "D10-" + "." is refused because two suffixes may not
            // follow each other.
            if (maker == Maker::None) return nothing();
            const int least = mc ? 2 : 1;
            if (p.text.size() >= least && p.last != u'-' && p.last != u'.') return setText(p.text + ch);
            return nothing();
        }
        case KeypadField::Address:
            // An address takes "." only, and it is appended at the end wherever the caret is.
            return key == KeypadKey::Dot ? setText(p.text + ch) : nothing();
        case KeypadField::Preset:
            return setText(p.text + ch);
        case KeypadField::RowValue:
            // A float row's value: one "." after the digits typed, "0." when none are.
            if (key == KeypadKey::Dot) {
                // "." is refused on a non-float row, on a hex text and on a text that already
                // holds a "." unless that text is wholly selected.
                if (!value.decimalPoint || p.first == u'$' || (p.text.contains(u'.') && !p.wholeSelected))
                    return nothing();
                // "" gives "0.", "-" gives "-0.", and "12" gives "12.".
                if (p.text.isEmpty() || p.wholeSelected) return setText(QStringLiteral("0."));
                return setText(p.text == u"-" ? QStringLiteral("-0.") : p.text + ch);
            }
            // A signed row's value: "-" turns the sign of the number typed, before its digits.
            if (p.first == u'$') return nothing();
            // "-" toggles the sign: "-12" gives "12", "12" gives "-12", and a wholly selected text
            // becomes "-".
            return setText(p.first == u'-' && !p.wholeSelected ? p.text.mid(1)
                                                               : (p.wholeSelected ? ch : ch + p.text));
        default:
            return nothing();
        }
    }

    // A character key without a caption changes nothing.
    if (caption.isEmpty()) return nothing();
    switch (field) {
    case KeypadField::StartDevice:
        if (mc) return startDeviceMcKey(maker, caption, p);
        // TDB0 under Omron takes no suffix characters, while row device fields do; any other maker
        // takes no character key at all.
        if (maker == Maker::Omron) return omronKey(caption, p, false);
        return nothing();
    case KeypadField::RowDevice:
        if (mc) return rowDeviceMcKey(maker, caption, p);
        if (maker == Maker::Omron) return omronKey(caption, p, true);
        return nothing();
    case KeypadField::RowValue:
        return valueKey(caption, p, value);
    case KeypadField::Address:
    case KeypadField::Port:
    case KeypadField::Node:
    case KeypadField::ScanTime:
        return connectionKey(field, caption, edit);
    case KeypadField::Preset:
        // Preset captions are appended without any check.
        return setText(p.text + caption);
    case KeypadField::None:
        break;
    }
    return nothing();
}

// Returns an empty text, caret 0 and no selection, except that an MC device field keeps its letter
// for a non-letter key: "X1A0" then "5" starts from "X" and becomes "X50".
FieldEdit FreshFieldEdit(KeypadField field, Maker maker, const QString& caption, const FieldEdit& edit) {
    FieldEdit fresh;
    const bool deviceField = field == KeypadField::StartDevice || field == KeypadField::RowDevice;
    const bool mc = maker == Maker::Mitsubishi || maker == Maker::Keyence;
    const QChar first = charAt(edit.text, 0);
    if (deviceField && mc && isDeviceLetter(first) && !caption.isEmpty() && !isDeviceLetter(caption.at(0)))
        fresh.text = first;
    fresh.cursor = static_cast<int>(fresh.text.size());
    // With no selection, wholeSelected stays false, so the helpers append to the fresh text.
    fresh.selectionStart = -1;
    return fresh;
}

// ---- Entry rules -----------------------------------------------------------

bool IsValidValueText(const QString& text) { return morvek::grid::ParseWordValue(text).has_value(); }

bool IsNumberInRange(const QString& text, int min, int max) {
    // At most nine characters keeps toInt within int range; an empty text is out of range.
    if (text.isEmpty() || text.size() > 9) return false;
    for (QChar c : text)
        if (!isDigit(c)) return false;
    const int value = text.toInt();
    return value >= min && value <= max;
}

QString FilterPortText(const QString& text) {
    // An empty text passes, so the field can be cleared while the user types.
    return text.isEmpty() || IsNumberInRange(text, kPortMin, kPortMax) ? text : QString();
}

QString FilterNodeText(const QString& text) {
    return text.isEmpty() || IsNumberInRange(text, kNodeMin, kNodeMax) ? text : QString();
}

QString FilterScanTimeText(const QString& text, const QString& previous) {
    QString digits;
    for (QChar c : text)
        if (isDigit(c)) digits.append(c);
    // Non-digits are dropped ("12a3" gives "123"), and a value above 10000 such as "10001" gives
    // back `previous`.
    if (digits.isEmpty() || IsNumberInRange(digits, 0, kScanTimeMax)) return digits;
    return previous;
}

int ScanTimeFromText(const QString& text, int lastValid) {
    return IsNumberInRange(text, 0, kScanTimeMax) ? text.toInt() : lastValid;
}

AddressFilterResult FilterAddressText(const QString& text) {
    AddressFilterResult r{text, 0};
    if (text.split(u'.').size() > 4) r.text.chop(1);
    for (const QString& part : r.text.split(u'.')) {
        bool ok = false;
        const qlonglong value = part.toLongLong(&ok);
        // Empty or non-numeric parts are not counted; only parts that parse as numbers outside
        // 0..255 are.
        if (ok && (value < 0 || value > 255)) ++r.outOfRange;
    }
    return r;
}

QString FilterPresetText(const QString& text) {
    // Lower case becomes upper first, so "a" is kept as "A".
    const QString upper = text.toUpper();
    QString out;
    for (QChar c : upper)
        if (c == u'-' || c == u'.' || isHexDigit(c) || c == u'W' || c == u'X' || c == u'Y') out.append(c);
    return out;
}

bool PresetFitsField(KeypadField field, const QString& preset) {
    switch (field) {
    case KeypadField::RowValue:
        return IsValidValueText(preset);
    case KeypadField::Port:
        return IsNumberInRange(preset, kPortMin, kPortMax);
    case KeypadField::Node:
        return IsNumberInRange(preset, kNodeMin, kNodeMax);
    default:
        // Device fields, addresses, scan time and the rest accept any preset.
        return true;
    }
}

KeypadField FieldKindOfName(const QString& name) {
    // The name is compared case-insensitively.
    const QString n = name.toUpper();
    if (n == u"TIP" || n == u"TIP2") return KeypadField::Address;
    if (n == u"TP" || n == u"TP2") return KeypadField::Port;
    if (n == u"NODE") return KeypadField::Node;
    if (n == u"SCANTIME") return KeypadField::ScanTime;
    if (n == u"TDB0") return KeypadField::StartDevice;
    static const QRegularExpression row(QStringLiteral("^(TDB|TD|DTB)([0-9]+)$"));
    const auto m = row.match(n);
    if (!m.hasMatch()) return KeypadField::None;
    const int i = m.captured(2).toInt();
    // DTB names count as presets 1..10 and TDB/TD names as rows 1..16; any other number, or a name
    // with no number, gives None.
    if (m.captured(1) == u"DTB") return i >= 1 && i <= 10 ? KeypadField::Preset : KeypadField::None;
    if (i < 1 || i > 16) return KeypadField::None;
    return m.captured(1) == u"TDB" ? KeypadField::RowDevice : KeypadField::RowValue;
}

}  // namespace morvek::input
