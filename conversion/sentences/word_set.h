// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace splitta::conversion::sentences {

// A small set of short words, asked of at every possible sentence end: a hash table of words
// of up to 16 bytes, each held as two integers, so that a look-up compares no strings.
class TWordSet {
 public:
  // With `any_case`, ASCII letters match in either case; the words are given in lower case.
  TWordSet(std::span<const std::string_view> words, bool any_case);

  bool Contains(std::string_view word) const;

 private:
  static constexpr std::size_t kLongestWord = 16;
  static constexpr std::size_t kSlots = 256;  // more than twice the words of any list

  struct TKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;  // the length in the top byte when the word has fewer than 16
    bool operator==(const TKey&) const = default;
  };
  TKey KeyOf(std::string_view word) const;
  static std::size_t SlotOf(const TKey& key);

  // A first check that rejects most words at once: by length, first and last letter (a to z,
  // and one more for any other byte), one bit for each last letter.
  static unsigned LetterIndex(char byte);
  static std::uint64_t Lowered(std::uint64_t word);

  bool any_case_;
  std::size_t longest_ = 0;
  std::array<std::array<std::uint32_t, 27>, kLongestWord + 1> ends_{};
  std::array<TKey, kSlots> slots_{};  // a zero key is an empty slot
};

inline bool TWordSet::Contains(std::string_view word) const {
  if (word.empty() || word.size() > longest_ ||
      (ends_[word.size()][LetterIndex(word.front())] >> LetterIndex(word.back()) & 1) == 0) {
    return false;
  }
  const TKey key = KeyOf(word);
  for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
    if (slots_[slot] == key) return true;
    if (slots_[slot] == TKey{}) return false;
  }
}

// The eight bytes of `word` with ASCII capitals in lower case, all at once: a byte's top bit
// marks it as at least "A", not above "Z", and ASCII; the bit moved down to 0x20 lowers it.
inline std::uint64_t TWordSet::Lowered(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x80 * kOnes;
  const std::uint64_t low_bits = word & ~kTops;
  const std::uint64_t from_a = low_bits + (0x80 - 'A') * kOnes;
  const std::uint64_t after_z = low_bits + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t capitals = (from_a & ~after_z) & ~word & kTops;
  return word | capitals >> 2;
}

// The keys are made with little-endian loads, as on every processor splitta is built for.
static_assert(std::endian::native == std::endian::little);

// The bytes of a word of 1 to 16 bytes as two integers, the first byte lowest, with fixed-size
// loads that may overlap rather than a copy of a variable length.
inline TWordSet::TKey TWordSet::KeyOf(std::string_view word) const {
  const char* const bytes = word.data();
  const std::size_t size = word.size();
  const auto load4 = [](const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return std::uint64_t{value};
  };
  const auto load8 = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  const auto byte = [&](std::size_t at) {
    return std::uint64_t{static_cast<unsigned char>(bytes[at])};
  };
  TKey key;
  if (size >= 9) {
    key.low = load8(bytes);
    key.high = load8(bytes + size - 8) >> (8 * (16 - size));
  } else if (size >= 4) {
    key.low = load4(bytes) | load4(bytes + size - 4) << (8 * (size - 4));
  } else {
    key.low = byte(0) | byte(size / 2) << (8 * (size / 2)) | byte(size - 1) << (8 * (size - 1));
  }
  if (any_case_) {
    key.low = Lowered(key.low);
    key.high = Lowered(key.high);
  }
  if (size < kLongestWord) key.high ^= std::uint64_t{size} << 56;
  return key;
}

inline unsigned TWordSet::LetterIndex(char byte) {
  const unsigned lower = static_cast<unsigned char>(byte) | 0x20u;
  return lower - 'a' < 26 ? lower - 'a' : 26;
}

inline std::size_t TWordSet::SlotOf(const TKey& key) {
  const std::uint64_t mixed = (key.low ^ (key.high * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::size_t>(mixed >> 56);
}

}  // namespace splitta::conversion::sentences
