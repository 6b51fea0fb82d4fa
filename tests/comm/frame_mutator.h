#pragma once
// Random and mutated frames for the robustness tests: a fixed seed, so a failure repeats.

#include <random>

#include "comm/frame_bytes.h"

namespace morvek::test {

class FrameMutator {
 public:
  explicit FrameMutator(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }

  comm::Bytes randomBytes(std::size_t maxLength) {
    comm::Bytes bytes(below(maxLength + 1));
    for (auto& b : bytes) b = byte();
    return bytes;
  }

  // One to four edits of a valid frame: flip, set, insert or delete a byte, cut, extend, or put an
  // extreme value into a two-byte field.
  comm::Bytes mutate(comm::Bytes frame) {
    const std::size_t edits = 1 + below(4);
    for (std::size_t e = 0; e < edits; ++e) {
      const std::size_t at = below(frame.size() + 1);
      switch (below(7)) {
        case 0:
          if (at < frame.size()) frame[at] ^= static_cast<std::uint8_t>(1U << below(8));
          break;
        case 1:
          if (at < frame.size()) frame[at] = byte();
          break;
        case 2: frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at), byte()); break;
        case 3:
          if (at < frame.size()) frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 4: frame.resize(at); break;
        case 5:
          for (std::size_t i = below(40); i > 0; --i) frame.push_back(byte());
          break;
        case 6:
          if (at + 1 < frame.size()) {
            const std::uint8_t extreme = below(2) ? 0xFF : 0x00;
            frame[at] = extreme;
            frame[at + 1] = extreme;
          }
          break;
      }
    }
    return frame;
  }

  // Either random bytes or a mutation of one of the valid frames.
  comm::Bytes next(const std::vector<comm::Bytes>& corpus, std::size_t maxRandom = 64) {
    if (corpus.empty() || below(4) == 0) return randomBytes(maxRandom);
    return mutate(corpus[below(corpus.size())]);
  }

 private:
  std::mt19937 random_;
};

}  // namespace morvek::test
