// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

namespace splitta::conversion::sentences {

// The words of a language that the sentence rules know by name. Each list is sorted.
struct TLanguageWords {
  // Titles written before a name; matched as written ("St" the saint, not "st" the street).
  std::span<const std::string_view> titles;
  // Abbreviations written before a number; matched in any letter case.
  std::span<const std::string_view> numbering;
  // Other abbreviations that are written with a full stop; matched in any letter case.
  std::span<const std::string_view> abbreviations;
  // Capitalised words that mostly open a sentence rather than continue a name.
  std::span<const std::string_view> function_words;
};

// The words of the language with the tag `language` ("en", "en-GB"); a language whose words
// are not known gets empty lists, so that only the rules of every language apply.
const TLanguageWords& WordsOf(std::string_view language);

// Whether the sorted `list` holds `word`.
bool Holds(std::span<const std::string_view> list, std::string_view word);

// Whether `language` is a tag of the language whose words are known.
bool KnowsWordsOf(std::string_view language);

}  // namespace splitta::conversion::sentences
