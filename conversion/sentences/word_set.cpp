// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/word_set.h"

#include <algorithm>
#include <stdexcept>

namespace splitta::conversion::sentences {

TWordSet::TWordSet(std::span<const std::string_view> words, bool any_case) : any_case_(any_case) {
  if (words.size() * 2 > kSlots) throw std::length_error("too many words for a word set");
  for (const std::string_view word : words) {
    if (word.empty() || word.size() > kLongestWord) {
      throw std::length_error("a word set holds words of 1 to 16 bytes");
    }
    longest_ = std::max(longest_, word.size());
    // Either case of a letter, whether the set is asked in any case or not: this only rejects.
    ends_[word.size()][LetterIndex(word.front())] |= std::uint32_t{1} << LetterIndex(word.back());
    const TKey key = KeyOf(word);
    std::size_t slot = SlotOf(key);
    while (slots_[slot] != TKey{} && slots_[slot] != key) slot = (slot + 1) % kSlots;
    slots_[slot] = key;
  }
}

}  // namespace splitta::conversion::sentences
