// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/word_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace splitta::conversion::sentences {

TWordSet::TWordSet(std::span<const std::string_view> words, bool any_case) : any_case_(any_case) {
  if (words.size() * 2 > kSlots) throw std::length_error("too many words for a word set");
  for (const std::string_view word : words) {
    if (word.empty() || word.size() > kLongestWord) {
      throw std::length_error("a word set holds words of 1 to 16 bytes");
    }
    longest_ = std::max(longest_, word.size());
    first_letters_[word.size()] |= FirstLetterBit(word[0]);
    const TKey key = KeyOf(word);
    std::size_t slot = SlotOf(key);
    while (slots_[slot] != TKey{} && slots_[slot] != key) slot = (slot + 1) % kSlots;
    slots_[slot] = key;
  }
}

bool TWordSet::Contains(std::string_view word) const {
  if (word.empty() || word.size() > longest_ ||
      (first_letters_[word.size()] & FirstLetterBit(word[0])) == 0) {
    return false;
  }
  const TKey key = KeyOf(word);
  for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
    if (slots_[slot] == key) return true;
    if (slots_[slot] == TKey{}) return false;
  }
}

namespace {

// The eight bytes of `word` with ASCII capitals in lower case, all at once: a byte's top bit
// marks it as at least "A", not above "Z", and ASCII; the bit moved down to 0x20 lowers it.
std::uint64_t Lowered(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kTops = 0x80 * kOnes;
  const std::uint64_t low_bits = word & ~kTops;
  const std::uint64_t from_a = low_bits + (0x80 - 'A') * kOnes;
  const std::uint64_t after_z = low_bits + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t capitals = (from_a & ~after_z) & ~word & kTops;
  return word | capitals >> 2;
}

}  // namespace

// The keys are made with little-endian loads, as on every processor splitta is built for.
static_assert(std::endian::native == std::endian::little);

// The bytes of a word of 1 to 16 bytes as two integers, the first byte lowest, with fixed-size
// loads that may overlap rather than a copy of a variable length.
TWordSet::TKey TWordSet::KeyOf(std::string_view word) const {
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

std::uint32_t TWordSet::FirstLetterBit(char first) {
  const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first | 0x20) : first;
  return std::uint32_t{1} << (lower >= 'a' && lower <= 'z' ? lower - 'a' : 26);
}

std::size_t TWordSet::SlotOf(const TKey& key) {
  const std::uint64_t mixed = (key.low ^ (key.high * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u;
  return static_cast<std::size_t>(mixed >> 56);
}

}  // namespace splitta::conversion::sentences
