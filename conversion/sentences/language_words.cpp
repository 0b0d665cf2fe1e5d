// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/sentences/language_words.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace splitta::conversion::sentences {
namespace {

// English, each list in byte order.
constexpr std::string_view kEnglishTitles[] = {
    "Adm", "Capt", "Cmdr",   "Col",  "Dr",  "Fr",  "Ft",  "Gen", "Gov",  "Hon",
    "Lt",  "Maj",  "Messrs", "Mlle", "Mme", "Mr",  "Mrs", "Ms",  "Msgr", "Mt",
    "Mx",  "Pres", "Prof",   "Rep",  "Rev", "Sen", "Sgt", "St",  "Supt",
};
// In UTF-8 the degree sign starts with the byte 0xC2, above every ASCII letter, which is why its
// entry comes after "nr" and not before "no".
constexpr std::string_view kEnglishNumbering[] = {
    "art",     "ch", "chap", "eq",   "fig", "figs", "no",  "nos", "nr",
    "n\u00b0", "op", "p",    "para", "pp",  "ref",  "sec", "vol", "vols",
};
// Entries are in lower case, as in the numbering list, because both sets are matched in any letter
// case; the titles keep their capitals.
constexpr std::string_view kEnglishAbbreviations[] = {
    "al",   "approx", "apr", "assn", "aug",  "ave", "avg", "blvd", "bros",  "ca",   "cf",
    "co",   "corp",   "dec", "dept", "esp",  "esq", "est", "etc",  "feb",   "fri",  "ft",
    "govt", "hr",     "hrs", "inc",  "incl", "jan", "jr",  "jul",  "jun",   "lb",   "lbs",
    "ltd",  "max",    "min", "misc", "mon",  "nov", "oct", "oz",   "rd",    "resp", "sat",
    "sep",  "sept",   "sq",  "sr",   "st",   "sun", "thu", "thur", "thurs", "tue",  "tues",
    "univ", "viz",    "vs",  "wed",  "wk",   "wks", "yr",  "yrs",
};
constexpr std::string_view kEnglishFunctionWords[] = {
    "A",     "After",   "All",    "Also",      "Although", "An",    "And",     "Are",   "As",
    "At",    "Because", "Before", "Both",      "But",      "By",    "Can",     "Could", "Did",
    "Do",    "Does",    "Each",   "Every",     "For",      "From",  "Had",     "Has",   "Have",
    "He",    "Hence",   "Her",    "Here",      "His",      "How",   "However", "I",     "If",
    "In",    "Is",      "It",     "Its",       "Let",      "Many",  "Most",    "Must",  "My",
    "No",    "Not",     "Now",    "Of",        "On",       "One",   "Or",      "Our",   "Please",
    "Shall", "She",     "Should", "Since",     "So",       "Some",  "Such",    "That",  "The",
    "Their", "Then",    "There",  "Therefore", "These",    "They",  "This",    "Those", "Though",
    "Thus",  "To",      "Was",    "We",        "Were",     "What",  "When",    "Where", "Which",
    "While", "Who",     "Whose",  "Why",       "With",     "Would", "Yes",     "You",   "Your",
};

// The lists joined, for the look-up that tells most words apart from all of them at once.
template <std::size_t kTitles, std::size_t kNumbering, std::size_t kOthers>
constexpr std::array<std::string_view, kTitles + kNumbering + kOthers> Joined(
    const std::string_view (&titles)[kTitles], const std::string_view (&numbering)[kNumbering],
    const std::string_view (&others)[kOthers]) {
  // The sizes come from the array types, so the parts fill the result exactly: 29 titles at 0 to
  // 28, 18 numbering words at 29 to 46 and 63 abbreviations at 47 to 109. Only views are copied;
  // the characters stay in the string literals, which live as long as the program.
  std::array<std::string_view, kTitles + kNumbering + kOthers> all{};
  auto next = std::copy(std::begin(titles), std::end(titles), all.begin());
  next = std::copy(std::begin(numbering), std::end(numbering), next);
  std::copy(std::begin(others), std::end(others), next);
  return all;
}
// Byte order holds within each part but not across them: after "Supt" the list starts again at
// "art". "Ft" and "St" also meet "ft" and "st" here, which are the same words once letter case is
// ignored. Function words are left out, as they are not written with a full stop.
constexpr auto kEnglishTitlesAndAbbreviations =
    Joined(kEnglishTitles, kEnglishNumbering, kEnglishAbbreviations);

}  // namespace

bool KnowsWordsOf(std::string_view language) {
  // Without a separator find_first_of gives npos, and substr then takes the whole tag: "en",
  // "en-GB" and "en_US" all leave "en".
  const std::string_view primary = language.substr(0, language.find_first_of("-_"));
  // The size is tested first, so an empty or one-letter tag is never indexed. Setting bit 0x20
  // turns 'E' (0x45) into 'e' (0x65), and no byte but these two gives 'e'.
  return primary.size() == 2 && (primary[0] | 0x20) == 'e' && (primary[1] | 0x20) == 'n';
}

const TLanguageWords& WordsOf(std::string_view language) {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference. The sets must stand in the order of the struct's fields, since they share one type
  // and a swap would still compile.
  static const TLanguageWords english{{kEnglishTitles, false},
                                      {kEnglishNumbering, true},
                                      {kEnglishAbbreviations, true},
                                      {kEnglishFunctionWords, false},
                                      {kEnglishTitlesAndAbbreviations, true}};
  static const TLanguageWords none{{{}, false}, {{}, false}, {{}, false}, {{}, false}, {{}, false}};
  return KnowsWordsOf(language) ? english : none;
}

}  // namespace splitta::conversion::sentences
