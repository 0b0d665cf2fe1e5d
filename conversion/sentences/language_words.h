// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "conversion/sentences/word_set.h"

namespace splitta::conversion::sentences {

// The words of a language that the sentence rules know by name.
struct TLanguageWords {
  // Titles written before a name; matched as written ("St" the saint, not "st" the street).
  TWordSet titles;
  // Abbreviations written before a number; matched in any letter case.
  TWordSet numbering;
  // Other abbreviations that are written with a full stop; matched in any letter case.
  TWordSet abbreviations;
  // Capitalised words that mostly open a sentence rather than continue a name.
  TWordSet function_words;
  // The titles and abbreviations together, in any letter case: one look-up tells most words
  // apart from all of them.
  TWordSet any;
};

// The words of the language with the tag `language` ("en", "en-GB"); a language whose words
// are not known gets empty lists, so that only the rules of every language apply.
const TLanguageWords& WordsOf(std::string_view language);

// Whether `language` is a tag of the language whose words are known.
bool KnowsWordsOf(std::string_view language);

}  // namespace splitta::conversion::sentences
