// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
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

  // A first check that rejects most words at once: by length, the first letters of the words
  // (a to z, and one bit for any other byte).
  static std::uint32_t FirstLetterBit(char first);

  bool any_case_;
  std::size_t longest_ = 0;
  std::array<std::uint32_t, kLongestWord + 1> first_letters_{};
  std::array<TKey, kSlots> slots_{};  // a zero key is an empty slot
};

}  // namespace splitta::conversion::sentences
