#pragma once

// Device address rules of the grid: which maker's syntax governs a field,
// reading and writing address numbers, the word arithmetic of fills and
// one-word steps, the typing filters and the ".bit" / "-count" suffixes.
//
// Everything here is pure (no widget, no shared state) and may be called
// from any thread; the window's handlers read their controls, call these
// rules and write the results back.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

#include "comm/maker.h"

namespace morvek::grid {

using Maker = comm::Maker;

inline constexpr int kRowCount = 16;

// Mitsubishi and Keyence speak the MC protocol and name a device by a letter.
bool IsMcMaker(Maker maker);

// The maker chosen by a PLC's three maker flags; the first set flag wins in
// the order Mitsubishi, Keyence, Omron.
Maker MakerFromFlags(bool mitsubishi, bool keyence, bool omron);

// The maker whose syntax governs row `row`: 0 is the start-device field TDB0,
// 1..16 the row device fields. Rows 9..16 follow PLC2 while switched to it.
// A row outside 0..16 has no maker.
Maker RowMaker(int row, Maker plc1, Maker plc2, bool rowOnPlc2);

// ---- Numbers -------------------------------------------------------------

// The one-letter devices both MC makers know: B, D, W, X, Y (upper case only).
bool IsDeviceLetter(QChar letter);

// The device name a text starts with (upper case only): for Mitsubishi the
// longest of X Y B W D M L F V SM SD R ZR TS TC TN CS CC CN SB SW DX DY that
// starts it, for Keyence one of B D W X Y, for Omron the area letter D, W, H
// or A, or an empty name before a digit (a CIO channel). No value when the
// text starts with no name of the maker (or there is no maker).
std::optional<QString> DeviceName(QStringView text, Maker maker);
// True for a text that is the beginning of a longer name but no name itself
// (Mitsubishi "S", "T", "C", "Z"): typed so far, not yet a device.
bool IsDeviceNameBeginning(QStringView text, Maker maker);
// A field text that is no address yet and is restored when the field is
// left: a lone letter, the beginning of a name, a name without a number.
bool IsIncompleteDeviceText(const QString& text, Maker maker);
// The text after the device name ("100" of "SM100"); the whole text when it
// starts with no name.
QString DeviceNumberPart(const QString& text, Maker maker);

// Base of the device number: 16 or 10. Omron numbers are decimal whatever
// the letter. No value for an MC maker and another letter, or no maker.
std::optional<int> DeviceNumberBase(QChar letter, Maker maker);
// The same by device name ("SB" 16, "SM" 10); an Omron area name or the empty
// CIO name gives 10.
std::optional<int> DeviceNumberBase(QStringView name, Maker maker);

// Reads an unsigned number of the base (hex digits in either case). No value
// for an empty text, a sign, any other character, or a value above
// 0x7FFFFFFF (the largest device number a conversion accepts); callers treat
// no value as a failed conversion.
std::optional<qint64> ParseNumber(QStringView digits, int base);

// Decimal, or upper-case hex with as few digits as needed (at least one).
QString FormatNumber(qint64 number, int base);

// What a fill adds to get the next row's word: a Mitsubishi bit device (X,
// Y, B, M, L, F, V, SM, TS, TC, CS, CC, SB, DX, DY) and Keyence B 0x10 (16
// points); Keyence X, Y 10 (the last digit is kept); word devices and Omron 1.
// No value for an MC maker and another letter, or no maker.
std::optional<qint64> WordStep(QChar letter, Maker maker);
std::optional<qint64> WordStep(QStringView name, Maker maker);

// The number of the next word: number + WordStep.
std::optional<qint64> StepWord(QChar letter, qint64 number, Maker maker);
std::optional<qint64> StepWord(QStringView name, qint64 number, Maker maker);

// ---- Addresses -----------------------------------------------------------

// An address split into its device name and number; the name is empty for
// an Omron CIO channel.
struct DeviceAddress {
    QString letter;
    qint64 number = 0;
    friend bool operator==(const DeviceAddress&, const DeviceAddress&) = default;
};

enum class AddressParse {
    Ok,
    NoAddress,      // MC: fewer than two characters or a name without a number; Omron: empty or starting with X; no maker
    UnknownLetter,  // MC: the text starts with no device name
    NotANumber,     // the number part does not convert in its base
};

struct ParsedAddress {
    AddressParse status = AddressParse::NoAddress;
    DeviceAddress address;
};

// Reads an address as the fills do: MC texts are upper-cased first, their
// device name is the longest name that starts them and the rest the number;
// an Omron text is a decimal number, bare or behind its area letter.
ParsedAddress ParseDeviceAddress(const QString& text, Maker maker);

// Letter followed by the number in the letter's base; an Omron number alone.
// Empty for a letter the maker does not know.
QString FormatDeviceAddress(const DeviceAddress& address, Maker maker);

// The `count` consecutive addresses of a fill starting at `start`. The texts
// are filled only when `status` is Ok; the caller empties the field on
// UnknownLetter and raises the conversion error on NotANumber.
struct FillResult {
    AddressParse status = AddressParse::NoAddress;
    QStringList texts;
};
FillResult FillAddresses(const QString& start, Maker maker, int count);

// ---- One-word steps of the first and last row ----------------------------

// The address of the word before / after `text` under PLC1's maker. The
// result equals `text` when nothing changes (empty text, another letter, no
// word before it, no maker). No value when the number part does not convert:
// the window then raises the conversion error. Stepping back from an Omron
// text that is not a number leaves it as it is, without an error.
// Unlike the fills, Keyence X and Y steps reset the last digit to 0.
std::optional<QString> StepTextBack(const QString& text, Maker plc1);
std::optional<QString> StepTextForward(const QString& text, Maker plc1);

// ---- Typing filters --------------------------------------------------------

// The typing filter of a row device field: upper-cases the text and removes
// at most one character that the maker's syntax does not allow (a device
// letter or channel digit first, then digits, A..F, "-" and "."; decimal
// numbers take no A..F; no leading zeros). Running after every operator edit,
// it keeps a typed text inside the syntax one keystroke at a time. With no
// maker the text is only upper-cased. A character outside the Basic
// Multilingual Plane counts as one character.
QString FilterDeviceText(const QString& text, Maker maker);

// What the typing handlers of TDB1..TDB16 put back into field `row` after an
// edit: rows 1..8 are filtered under PLC1's maker, rows 9..16 under the row
// maker, and with no PLC1 maker the field is emptied.
QString FilterRowDeviceTyping(const QString& text, int row, Maker plc1, Maker plc2,
                              bool rowOnPlc2);

// The typing filter of the start-device field TDB0. No suffixes and no
// leading-zero removal. While the history pages can be reached from it
// (`plcSwapped` off with the history switch on, or `plcSwapped` on with both
// PLC addresses equal) it also accepts "P" followed by a page number 1..10.
QString FilterStartDeviceText(const QString& text, Maker plc1, bool plcSwapped,
                              bool historySwitchOn, bool plcAddressesEqual);

// ---- Suffixes of a row device field --------------------------------------

enum class SuffixKind { None, Bit, Count };

// A row device text split at its suffix, as the Enter handling reads it.
// ".bit" is looked for first: the device is the text before the first ".",
// the bit is read as hex when its text starts with A..F, else as decimal.
// Otherwise "-count": the device is the text before the first "-", the count
// is decimal. `bit` / `count` stay empty when the suffix's number does not
// convert; the handler then raises the conversion error.
struct RowDeviceText {
    QString device;
    SuffixKind suffix = SuffixKind::None;
    std::optional<int> bit;
    std::optional<int> count;
};
RowDeviceText ParseRowDeviceText(const QString& text);

// The text a device field keeps when it loses the focus: everything before
// the first "-" or ".".
QString StripDeviceSuffix(const QString& text);

// ---- Page-1 defaults -------------------------------------------------------

// Page 1 of a maker's page set at start-up: Mitsubishi X0, X10 .. XF0;
// Keyence X0, X10 .. X150; Omron 0 .. 15; all empty with no maker.
// Index 0 is row 1.
std::array<QString, kRowCount> DefaultFirstPage(Maker maker);

}  // namespace morvek::grid
