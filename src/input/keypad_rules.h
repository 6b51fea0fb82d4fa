#pragma once

// Rules of the on-screen keypad and of the connection and preset fields'
// entry: which field a key serves, what the key makes of that field's text,
// and which texts a field accepts at all.
//
// Everything here is pure (no widget, no shared state) and may be called from
// any thread; the keypad handlers read the focused field, call these rules
// and apply the result.

#include <QString>
#include <QtGlobal>

#include <optional>

#include "comm/connection_limits.h"
#include "grid/device_address.h"

namespace morvek::input {

using morvek::grid::Maker;

// The kinds of field a keypad key can serve.
enum class KeypadField {
    None,
    StartDevice,  // TDB0
    RowDevice,    // TDB1..TDB16
    RowValue,     // TD1..TD16
    Address,      // TIP, TIP2
    Port,         // TP, TP2
    Node,         // NODE
    ScanTime,     // SCANTIME
    Preset,       // DTB1..DTB10
};

enum class KeypadKey {
    Character,  // digits, A..F, X, Y, W, "00", "000": the caption is the text entered
    Minus,      // "-"
    Dot,        // "."
    Backspace,  // "B S"
    Clear,      // "CLR": the field's text goes
};

// Who has the focus, as the focus handlers of the entry fields record it.
struct KeypadFocus {
    bool editingTDB0 = false;
    bool editingTDB = false;
    bool editingTD = false;
    bool editingTIP = false;
    bool editingTP = false;
    bool editingTIP2 = false;
    bool editingTP2 = false;
    bool editingNODE = false;
    bool editingSCANTIME = false;
    QString focusedField;        // "TIP", "TDB3", ... or empty
    QString focusedPresetField;  // "DTB1".."DTB10" or empty
    bool fileMode = false;       // a panel mode (setup, open, save) is on
    // The focused value field's row shows a signed word: "-" serves it.
    bool signedValue = false;
    // The focused value field's row shows a float: "." serves it.
    bool floatValue = false;
};

// How a value field takes its text beyond one word's rule: a 32-bit or float
// row's number may pass 65535 (the entry judges its range), a float row's a
// "." too.
struct ValueEntry {
    bool twoWords = false;
    bool decimalPoint = false;
};

struct KeypadTarget {
    KeypadField field = KeypadField::None;
    // The field's name ("TIP", "DTB4", "TDB3" for "-" and "."); empty for
    // TDB0 and for the row fields served by the character keys and
    // backspace, which serve the selected row.
    QString name;
};

// The field a key serves. The editing flags decide for the character keys
// and backspace; "-" and "." follow the focused field names.
KeypadTarget KeypadTargetFor(const KeypadFocus& focus, KeypadKey key);

// A field's text and caret as the keypad sees them.
struct FieldEdit {
    QString text;
    int cursor = 0;          // caret position 0..text.size()
    int selectionStart = 0;  // -1 or start of the selection
    int selectionLength = 0;
};

struct KeypadResult {
    // The field's new text with the caret after `cursor`; empty: the field stays as it is.
    std::optional<QString> text;
    int cursor = 0;
    // A virtual key to post to the focused field (0: none).
    quint16 injectKey = 0;
    // Put the caret at the end of the text before the key is posted: in the
    // fields whose keys always type at the end, backspace deletes there too
    // (a selection is deleted as it is).
    bool caretToEnd = false;
};

// What a key does to the focused field. `maker` is the maker whose address
// syntax governs the field (the row's maker for row device fields, PLC1's for
// TDB0); `caption` is the key's caption for character keys.
KeypadResult ApplyKeypadKey(KeypadField field, Maker maker, KeypadKey key, const QString& caption,
                            const FieldEdit& edit, ValueEntry value = {});

// The field as the first key after it was entered sees it: a character key
// replaces the text, as on keypads that confirm with Enter. A digit in a
// device field keeps the device letter and starts its number anew.
FieldEdit FreshFieldEdit(KeypadField field, Maker maker, const QString& caption, const FieldEdit& edit);

// ---- Entry rules of the fields ------------------------------------------

// A row value: 0..65535 in decimal, or "$" and one to four hex digits (the
// value fields' own rule). A signed row's "-" before the digits is the value
// entry's to judge (ParseValue), not this rule's.
bool IsValidValueText(const QString& text);

// A decimal number made of digits only (no sign, no blanks) within min..max.
bool IsNumberInRange(const QString& text, int min, int max);

using comm::kNodeMax;
using comm::kNodeMin;
using comm::kPortMax;
using comm::kPortMin;
inline constexpr int kScanTimeMax = 10000;
inline constexpr int kScanTimeDefault = 5;

// The typing filter of the port fields: an empty text stays, a text that is
// not a port number 1..65535 empties the field.
QString FilterPortText(const QString& text);
// The same for the own FINS node number, 1..254.
QString FilterNodeText(const QString& text);
// The typing filter of the scan time: digits only; a text above the largest
// pause gives back `previous`.
QString FilterScanTimeText(const QString& text, const QString& previous);
// The pause the poll thread takes for a scan-time text: its value when the
// text is a number 0..10000, otherwise `lastValid`.
int ScanTimeFromText(const QString& text, int lastValid);

// The address filter: a text of more than four dot-separated parts loses its
// last character. `outOfRange` counts the parts that are numbers outside
// 0..255 (one message each).
struct AddressFilterResult {
    QString text;
    int outOfRange = 0;
};
AddressFilterResult FilterAddressText(const QString& text);

// The preset filter: upper case, only "-", ".", digits, A..F, W, X and Y.
QString FilterPresetText(const QString& text);

// Whether a preset may become the whole text of a field of that kind: row
// values follow the value rule, ports and node numbers their ranges; other
// fields take any preset.
bool PresetFitsField(KeypadField field, const QString& preset);

// The kind of entry field a field name denotes ("TIP", "TDB3", "TD12", ...).
KeypadField FieldKindOfName(const QString& name);

}  // namespace morvek::input
