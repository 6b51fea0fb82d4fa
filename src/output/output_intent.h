#pragma once
// One output the operator asked for, fixed at the moment he asked: a bit
// picked and output by ENT, a word entered by Enter or ENT, or CR's undo of
// the newest history line. ENT turns it into a write request; nothing else
// makes one. Window thread.

#include <QString>
#include <cstdint>
#include <optional>

namespace morvek::output {

struct OutputIntent {
    enum class Kind { Bit, Word, Undo };
    Kind kind = Kind::Word;
    int row = 0;   // 1..16: the row it was asked on; 0: an undo of a device no row shows
    // An undo of a device no row shows: the link (1 or 2) it goes to and the device.
    int link = 0;
    QString device;
    int bit = 0;   // 1..16: a bit output, or the undo of a bit line; 0: a word
    bool on = false;  // a bit: set (true) or clear it
    // The word written: a word output's entry, or the word an undo restores
    // as its history line holds it (never read back from the row, which a
    // poll read may have replaced meanwhile). None for a bit.
    std::optional<std::uint16_t> word;
    // A two-word output (32-bit or float) or its undo: the next word beside `word`.
    std::optional<std::uint16_t> word2;
    // The row's word as shown when the operator asked (a bit output's "before").
    std::optional<std::uint16_t> shown;
    // The history line the output makes; an undo's: the line it takes back.
    QString line;
    // A bit output: the word the row shows until it is read back.
    std::optional<int> preview;
};

}  // namespace morvek::output
