#pragma once

// Rules of the operator's entries in the grid: the "-count" range fill of a
// row device field, the ".bit" pick, whether a frame can carry a device text,
// and the typing and Enter rules of the row value fields.
//
// Pure functions, any thread; the handlers read their controls, call these
// rules and write the results back.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

#include "grid/device_address.h"

namespace morvek::grid {

// ---- Range fill ("-count") -------------------------------------------------

// The maker whose addresses a "-count" typed in row `row` fills: the row's
// own PLC decides, and row 16 never fills. No value when no rule applies (row
// 16, a row on PLC2 while PLC2 has no maker, a row 1..8 marked as on PLC2).
std::optional<Maker> RangeFillRule(Maker plc1, Maker plc2, int row, bool rowOnPlc2);

enum class RangeFill {
    Filled,         // `texts` holds the addresses of rows row .. row + count - 1
    NoAddress,      // MC: fewer than two characters; Omron: empty or starting with X. Nothing is filled.
    UnknownLetter,  // MC: a letter other than B, D, W, X, Y: the field is emptied
    NotANumber,     // the number part does not convert: the conversion error
    PassesLastRow,  // the range would pass row 16 (however large the count): nothing is filled
};

struct RangeFillPlan {
    RangeFill status = RangeFill::NoAddress;
    QStringList texts;
};

// What a "-count" in row `row` fills under the rule maker: `device` is the
// field's text without its suffix (MC texts are read upper-cased). A count
// of 0 fills no row.
RangeFillPlan PlanRangeFill(const QString& device, Maker rule, int row, qint64 count);

// The count of a "-count" suffix: decimal ASCII digits. A count too large
// for any number still names a range past row 16 (it is capped, not
// refused). No value for anything else (empty, a sign).
std::optional<qint64> RangeCount(const QString& countText);

// ---- ".bit" pick -------------------------------------------------------------

// The bit 0..15 that a ".bit" suffix names: hexadecimal when its first
// character is A..F, else decimal. No value for anything else (empty, a sign,
// "FF", "16"): the handler reports it as a failed conversion.
std::optional<int> PickedBit(const QString& bitText);

// ---- Frames ------------------------------------------------------------------

// True when a read or write frame of the maker can carry the device text: a
// known letter and a number that fits the frame's field (MC: 24 bits; FINS: a
// word address 0..65535). With no maker nothing can be checked: true.
bool FrameCarriesDevice(const QString& device, Maker maker);

// True for an address written in the maker's syntax (a known letter, digits
// of its base) whose number is beyond what the frame's field carries
// ("D99999999" for Mitsubishi, "70000" for Omron). Texts of another syntax
// are not this rule's business.
bool DeviceBeyondFrameRange(const QString& device, Maker maker);

// ---- Row value fields ----------------------------------------------------------

// What the typing handler of a value field does with the text the operator
// left in it.
struct ValueTyping {
    enum class Action {
        Keep,     // nothing changes
        SetNow,   // the field takes `text` at once (emptied, or "0")
        Correct,  // the field takes `text` after the typing event has returned
    };
    Action action = Action::Keep;
    QString text;
};

// Decimal entries take ASCII digits only: a leading "00" becomes "0", any
// other character empties the field. Hexadecimal entries start with "$": the
// rest is upper-cased and keeps its first four hexadecimal digits, everything
// else is dropped. A decimal value above 65535 is not this rule's: the field
// refuses the keystroke that makes it (ValueTextBeyondWord), so it is kept.
ValueTyping FilterValueTyping(const QString& text);

// The same for a row that shows a signed word: a leading "-" stays and the
// digits after it follow the decimal rule ("-00" becomes "-0", "-1a" empties
// the field).
ValueTyping FilterSignedValueTyping(const QString& text);

// A decimal text (ASCII digits, no "$") whose value is above 65535: the
// keystroke or paste that would make it is refused and the field keeps its
// text, rather than turning it into another value.
bool ValueTextBeyondWord(QStringView text);

// The 16-bit word a value field's text stands for: decimal 0..65535 in ASCII
// digits, or "$" followed by one to four hexadecimal digits. No value for
// anything else (empty, signs, exponents, full-width digits, "$" alone).
std::optional<int> ParseWordValue(const QString& text);

}  // namespace morvek::grid
