#pragma once
// One output the operator asked for, fixed at the moment he asked: a bit
// picked and output by ENT, or a word entered by Enter or ENT. The output
// machine turns it into a write request and its history entry; nothing else
// makes one. Window thread.

#include <cstdint>
#include <optional>

namespace morvek::output {

struct OutputIntent {
    enum class Kind { Bit, Word };
    Kind kind = Kind::Word;
    int row = 0;   // 1..16: the row it was asked on
    int bit = 0;   // 1..16: a bit output; 0: a word
    bool on = false;  // a bit: set (true) or clear it
    // The word written by a word output, as entered. None for a bit.
    std::optional<std::uint16_t> word;
    // A two-word output (32-bit or float): the next word beside `word`.
    std::optional<std::uint16_t> word2;
    // A word output: the word(s) CR goes back to, as the operator saw them
    // before the entry (the link's read just before the write replaces them).
    std::optional<std::uint16_t> before;
    std::optional<std::uint16_t> before2;
    // A bit output: the word the row shows until it is read back (none while
    // an earlier output of the row still waits for its read-back).
    std::optional<int> preview;
};

}  // namespace morvek::output
