// SPDX-License-Identifier: GPL-3.0-or-later
// Where sentences end and where they do not, one table per kind of text. Each case is one
// paragraph and the sentences it must come out as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conversion/sentences/segmented.h"
#include "tests/support/test_cases.h"

namespace splitta::conversion::sentences {
namespace {

// Checks the sentence rule against tables of short paragraphs, each with the sentences expected
// from it. A row's text goes through Segmented in its language, LinesOf takes the output apart at
// the line breaks, and the lines are compared with the row's list. Two tests share every table:
// one gives the paragraph alone, the other sets it between two long paragraphs. Many rows come in
// pairs that differ only in what follows a stop, so a change that mends one row can break its
// partner.
struct TCase {
  std::string name;
  std::string text;
  std::vector<std::string> sentences;
  // Stands last and has a default, so a row in English can end after its sentences and only the
  // others name a language.
  std::string language = "en";
};

// Holds no state of its own: each table instantiated below runs through both tests of this suite,
// so a new row is checked twice.
class SentenceCases : public ::testing::TestWithParam<TCase> {};

// LinesOf gives the same lines whether or not the output ends in a line break, so this test says
// nothing about the last break; the layout tests compare it.
TEST_P(SentenceCases, EndWhereTheRulesSay) {
  EXPECT_EQ(LinesOf(Segmented(GetParam().text, GetParam().language)), GetParam().sentences);
}

// The same paragraph between two long ones: with many bytes on either side of each possible
// end, the segmenter decides the commonest cases on its quick paths, which must agree.
TEST_P(SentenceCases, EndAlikeAmidLongParagraphs) {
  // Has no stop inside or at its end, so it must come out as one line, and any extra line in the
  // result belongs to the case.
  const std::string before =
      "This paragraph stands before the case so that each of its possible ends has plenty of "
      "text behind it";
  // Also without a stop, for the same reason: only the end of the text closes it.
  const std::string after =
      "This paragraph stands after the case and is long enough that every decision inside the "
      "case is made with all the bytes it could ever look at ahead of it, whatever they hold";
  // The empty string is the empty line between two paragraphs, which LinesOf returns as a line of
  // no bytes. A case of two sentences thus wants six lines: before, "", the two sentences, "",
  // after.
  std::vector<std::string> want{before, ""};
  want.insert(want.end(), GetParam().sentences.begin(), GetParam().sentences.end());
  // One empty line is wanted even after a text that ends in a line break itself: "3. fold\n" is
  // followed by three LFs in the input, two blank lines that must come out as one.
  want.insert(want.end(), {"", after});
  EXPECT_EQ(
      LinesOf(Segmented(before + "\n\n" + GetParam().text + "\n\n" + after, GetParam().language)),
      want);
}

const TCase kTerminators[] = {
    {"full_stops", "The kettle boiled. Nobody came.", {"The kettle boiled.", "Nobody came."}},
    {"question", "Is it late? We should go.", {"Is it late?", "We should go."}},
    {"exclamation", "Stop there! Nobody moves.", {"Stop there!", "Nobody moves."}},
    {"runs_of_marks", "Really?! Yes!!! Fine?? Good.", {"Really?!", "Yes!!!", "Fine??", "Good."}},
    {"mark_before_lowercase", "He shouted Eureka! and ran.", {"He shouted Eureka! and ran."}},
    {"question_before_lowercase", "Tired? not at all.", {"Tired? not at all."}},
    {"sentence_before_a_number",
     "Prices rose. 12 shops closed.",
     {"Prices rose.", "12 shops closed."}},
    {"symbol_after", "See the log. #42 was fixed.", {"See the log.", "#42 was fixed."}},
    {"capital_outside_ascii_after",
     "We left at dawn. \u00d8resund lay calm.",
     {"We left at dawn.", "\u00d8resund lay calm."}},
    {"one_letter_word_after", "It rained. I stayed in.", {"It rained.", "I stayed in."}},
    {"no_terminator_at_the_end", "A title without a stop", {"A title without a stop"}},
};
// The first argument must differ between the instantiations of this suite, as it starts the full
// test name. The names CaseName yields must be unique within the table and hold only letters,
// digits and underscores, or GoogleTest refuses them at start.
INSTANTIATE_TEST_SUITE_P(Terminators, SentenceCases, ::testing::ValuesIn(kTerminators),
                         testing::CaseName<TCase>);

// The word after the stop decides for many of these: "etc. and" goes on while "etc. The" ends, and
// "Inc. about" goes on while "Inc. They" ends. Titles hold on to a following capital, as in "Dr.
// Watson", and "No. 7" or "p. 12" to a number, where "rose. 12 shops" in kTerminators is split.
// The German row wants "Dr." to end a sentence, so the abbreviations tested here depend on the
// language.
const TCase kAbbreviations[] = {
    {"title_before_a_name", "We met Dr. Watson at noon.", {"We met Dr. Watson at noon."}},
    {"titles_in_a_row",
     "Ask Mrs. Hudson or Prof. Moriarty.",
     {"Ask Mrs. Hudson or Prof. Moriarty."}},
    {"saint_and_mountain", "From St. Ives we saw Mt. Etna.", {"From St. Ives we saw Mt. Etna."}},
    {"street_before_lowercase",
     "It is on Baker st. near the park.",
     {"It is on Baker st. near the park."}},
    {"before_lowercase",
     "Bring pens, paper, etc. and some ink.",
     {"Bring pens, paper, etc. and some ink."}},
    {"before_a_sentence_opener",
     "Bring pens, paper, etc. The rest is here.",
     {"Bring pens, paper, etc.", "The rest is here."}},
    {"company_in_the_middle", "Ask Acme Inc. about it.", {"Ask Acme Inc. about it."}},
    {"company_at_the_end", "We sued Acme Inc. They paid.", {"We sued Acme Inc.", "They paid."}},
    {"lowercase_company",
     "Smith and co. are late. We wait.",
     {"Smith and co. are late.", "We wait."}},
    {"versus", "It was Leeds vs. Hull on Sunday.", {"It was Leeds vs. Hull on Sunday."}},
    {"page_before_number",
     "The proof is on p. 12 of the book.",
     {"The proof is on p. 12 of the book."}},
    {"number_sign", "Track No. 7 is the best.", {"Track No. 7 is the best."}},
    {"figure", "As Fig. 3 shows, it grows.", {"As Fig. 3 shows, it grows."}},
    {"title_before_one_letter", "We asked Mr. T about it.", {"We asked Mr. T about it."}},
    {"title_before_a_capital_outside_ascii",
     "We met Dr. \u00c5kesson at noon.",
     {"We met Dr. \u00c5kesson at noon."}},
    {"before_lowercase_outside_ascii",
     "Bring cafés, bars, etc. \u00e9lan and all.",
     {"Bring cafés, bars, etc. \u00e9lan and all."}},
    {"seconds_at_the_end", "Wait ten sec. Then press it.", {"Wait ten sec.", "Then press it."}},
    {"approximately", "It weighs approx. 5 kg in all.", {"It weighs approx. 5 kg in all."}},
    {"month", "Due on Jan. 5 at the latest.", {"Due on Jan. 5 at the latest."}},
    {"not_in_another_language", "Wir trafen Dr. Müller.", {"Wir trafen Dr.", "Müller."}, "de"},
};
// Within namespace splitta a plain testing:: finds splitta::testing, where CaseName lives;
// GoogleTest's own names need the leading :: to be found.
INSTANTIATE_TEST_SUITE_P(Abbreviations, SentenceCases, ::testing::ValuesIn(kAbbreviations),
                         testing::CaseName<TCase>);

// A capital after the stop is not enough to end a sentence here: "Anna K. Berg" and "U.N. Council"
// stay together, while "you and I. Then" and "U.S. What" are split. The last row repeats the
// middle initial in German, because initials, unlike "Dr.", must be kept in that language too.
const TCase kInitialsAndAcronyms[] = {
    {"middle_initial",
     "A letter from Anna K. Berg arrived.",
     {"A letter from Anna K. Berg arrived."}},
    {"two_initials", "Poems by T. S. Eliot sold well.", {"Poems by T. S. Eliot sold well."}},
    {"initial_outside_ascii",
     "A letter from Jonas \u00d6. Berg arrived.",
     {"A letter from Jonas \u00d6. Berg arrived."}},
    {"pronoun_at_the_end",
     "That was you and I. Then it rained.",
     {"That was you and I.", "Then it rained."}},
    {"acronym_before_lowercase", "The U.K. team won twice.", {"The U.K. team won twice."}},
    {"acronym_before_a_name",
     "She joined the U.N. Council early.",
     {"She joined the U.N. Council early."}},
    {"acronym_at_the_end",
     "We flew to the U.S. What a trip!",
     {"We flew to the U.S.", "What a trip!"}},
    {"latin_abbreviations",
     "Use a tool, e.g. a saw, i.e. anything sharp.",
     {"Use a tool, e.g. a saw, i.e. anything sharp."}},
    {"latin_before_a_name",
     "Some editors, e.g. Emacs, do it.",
     {"Some editors, e.g. Emacs, do it."}},
    {"time_of_day", "We left at 9 p.m. and slept.", {"We left at 9 p.m. and slept."}},
    {"degree", "She holds a Ph.D. in botany.", {"She holds a Ph.D. in botany."}},
    {"initial_in_any_language",
     "Ein Brief von Anna K. Berg kam.",
     {"Ein Brief von Anna K. Berg kam."},
     "de"},
};
INSTANTIATE_TEST_SUITE_P(InitialsAndAcronyms, SentenceCases,
                         ::testing::ValuesIn(kInitialsAndAcronyms), testing::CaseName<TCase>);

// A stop with no space after it lies inside its word, so "10.4.2", "config.yaml" and the web
// address stay whole. The last stop of such a word can still end the sentence: "$19.99. We paid."
// is split after the second stop, not the first.
const TCase kNumbersAndAddresses[] = {
    {"decimal", "Pi is about 3.14 and e about 2.72.", {"Pi is about 3.14 and e about 2.72."}},
    {"version",
     "Version 10.4.2 fixed it. Update now.",
     {"Version 10.4.2 fixed it.", "Update now."}},
    {"price_at_the_end", "It cost $19.99. We paid.", {"It cost $19.99.", "We paid."}},
    {"dotted_number", "Call 555.010.9999 today.", {"Call 555.010.9999 today."}},
    {"url",
     "Read https://example.org/a.b/c.html first. Then ask.",
     {"Read https://example.org/a.b/c.html first.", "Then ask."}},
    {"url_at_the_end",
     "Docs are at www.example.org. They help.",
     {"Docs are at www.example.org.", "They help."}},
    {"mail_address",
     "Write to ann.lee@example.net. She answers.",
     {"Write to ann.lee@example.net.", "She answers."}},
    {"file_names",
     "Edit config.yaml and main.cpp before you build.",
     {"Edit config.yaml and main.cpp before you build."}},
    {"dotted_identifier",
     "Call os.Exit to end. It is final.",
     {"Call os.Exit to end.", "It is final."}},
    {"possessive_after_stop", "That is Smith Jr.'s car.", {"That is Smith Jr.'s car."}},
};
INSTANTIATE_TEST_SUITE_P(NumbersAndAddresses, SentenceCases,
                         ::testing::ValuesIn(kNumbersAndAddresses), testing::CaseName<TCase>);

// Items on one line are split before a marker that counts on from the one before, so "1. Open the
// lid 2. Pour the water" breaks before "2.", and the marker's own stop ends nothing. In "1. Rice
// costs 3. Beans cost more." the 3 does not follow 1, so it closes the first sentence and the
// break comes after it. Counting may start anywhere, as "3." and "4." after bullets show, and a
// marker at the start of a line needs no predecessor.
const TCase kLists[] = {
    {"numbered_items",
     "1. Open the lid 2. Pour the water",
     {"1. Open the lid", "2. Pour the water"}},
    {"numbered_with_stops",
     "1. Open the lid. 2. Pour the water.",
     {"1. Open the lid.", "2. Pour the water."}},
    {"brackets", "1) Open the lid 2) Pour the water", {"1) Open the lid", "2) Pour the water"}},
    {"stop_and_bracket", "1.) Open it 2.) Close it", {"1.) Open it", "2.) Close it"}},
    {"letters", "a. Salt b. Pepper c. Oil", {"a. Salt", "b. Pepper", "c. Oil"}},
    {"bullets", "\u2022 3. Rice \u2022 4. Beans", {"\u2022 3. Rice", "\u2022 4. Beans"}},
    {"not_the_next_number",
     "1. Rice costs 3. Beans cost more.",
     {"1. Rice costs 3.", "Beans cost more."}},
    {"number_inside_a_sentence",
     "Pick 2 of them: 1 red 2 blue.",
     {"Pick 2 of them: 1 red 2 blue."}},
    {"lines_of_a_list",
     "Steps:\n- wash\n- dry\n3. fold\n",
     {"Steps:", "- wash", "- dry", "3. fold"}},
    {"dash_inside_a_line", "Two - or three - of them.", {"Two - or three - of them."}},
    {"numbers_after_bullets",
     "Steps:\n- 1. Wash the cups\n- 2. Dry them",
     {"Steps:", "- 1. Wash the cups", "- 2. Dry them"}},
};
INSTANTIATE_TEST_SUITE_P(Lists, SentenceCases, ::testing::ValuesIn(kLists),
                         testing::CaseName<TCase>);

// A closing quote or bracket stays with the stop before it, and the text after it decides: "he
// said" continues the sentence, "He sighed" starts one. An opening quote or bracket goes with the
// sentence it opens, as in "(We stayed in.)".
const TCase kQuotesAndBrackets[] = {
    {"quote_then_lowercase", "\"We lost.\" he said.", {"\"We lost.\" he said."}},
    {"quote_then_capital", "\"We lost.\" He sighed.", {"\"We lost.\"", "He sighed."}},
    {"single_quotes", "'Go home!' she cried.", {"'Go home!' she cried."}},
    {"curly_quotes",
     "\u201cIt works.\u201d Then it broke.",
     {"\u201cIt works.\u201d", "Then it broke."}},
    {"title_in_curly_quotes",
     "We watched \u201cDr. Who\u201d again.",
     {"We watched \u201cDr. Who\u201d again."}},
    {"bracket_then_lowercase",
     "It rained (as usual.) and we stayed.",
     {"It rained (as usual.) and we stayed."}},
    {"bracket_then_capital",
     "It rained. (We stayed in.) Then it cleared.",
     {"It rained.", "(We stayed in.)", "Then it cleared."}},
    {"capital_inside_a_quote",
     "She left. \"Why?\" asked Tom.",
     {"She left.", "\"Why?\" asked Tom."}},
};
INSTANTIATE_TEST_SUITE_P(QuotesAndBrackets, SentenceCases, ::testing::ValuesIn(kQuotesAndBrackets),
                         testing::CaseName<TCase>);

// Three dots do not end a sentence even before a capital, but four do. The space before the first
// dot matters: "faded . . . . We" breaks after all four, while "ended. . . . Much" breaks after
// the attached stop and leaves the other three to open the next sentence.
const TCase kEllipses[] = {
    {"inside", "Well ... maybe not.", {"Well ... maybe not."}},
    {"attached_inside", "I thought...no, never mind.", {"I thought...no, never mind."}},
    {"three_before_capital", "He paused . . . Then he left.", {"He paused . . . Then he left."}},
    {"four_before_capital", "It faded.... We slept.", {"It faded....", "We slept."}},
    {"spaced_four", "It faded . . . . We slept.", {"It faded . . . .", "We slept."}},
    {"stop_then_omission",
     "It ended. . . . Much later it began.",
     {"It ended.", ". . . Much later it began."}},
    {"at_the_end", "And so on. . . .", {"And so on. . . ."}},
    {"one_character", "Wait\u2026 what?", {"Wait\u2026 what?"}},
};
INSTANTIATE_TEST_SUITE_P(Ellipses, SentenceCases, ::testing::ValuesIn(kEllipses),
                         testing::CaseName<TCase>);

// A line break inside a sentence is a space, whatever word the next line starts with, but for a
// list item.
const TCase kWrappedLines[] = {
    {"word_outside_ascii",
     "The ferry crossed\n\u00d8resund at dawn.",
     {"The ferry crossed \u00d8resund at dawn."}},
    {"one_letter_word", "Then he said\nI will come.", {"Then he said I will come."}},
    {"caseless_letter",
     "The sign said\n\u4f60\u597d in ink.",
     {"The sign said \u4f60\u597d in ink."}},
    {"letter_list_items", "Pack these:\na. salt\nb. oil", {"Pack these:", "a. salt", "b. oil"}},
};
INSTANTIATE_TEST_SUITE_P(WrappedLines, SentenceCases, ::testing::ValuesIn(kWrappedLines),
                         testing::CaseName<TCase>);

// The Chinese and Japanese rows have no spaces, so their full-width and half-width marks must end
// a sentence without one. The Greek and French rows check that lowercase outside ASCII continues a
// sentence, the German one that a capital there opens one. LinesOf can search for the LF byte in
// all of these, since no multi-byte UTF-8 character contains it.
const TCase kOtherScripts[] = {
    {"chinese",
     "\u4eca\u5929\u4e0b\u96e8\u3002\u6211\u5728\u5bb6\uff01\u4f60\u5462\uff1f",
     {"\u4eca\u5929\u4e0b\u96e8\u3002", "\u6211\u5728\u5bb6\uff01", "\u4f60\u5462\uff1f"},
     "zh"},
    {"chinese_quote_stays",
     "\u201c\u597d\u3002\u201d\u4ed6\u8bf4\u3002",
     {"\u201c\u597d\u3002\u201d", "\u4ed6\u8bf4\u3002"},
     "zh"},
    {"japanese_halfwidth",
     "\u306f\u3044\uff61\u3044\u3044\u3048\uff61",
     {"\u306f\u3044\uff61", "\u3044\u3044\u3048\uff61"},
     "ja"},
    {"hindi_danda",
     "\u092f\u0939 \u0918\u0930 \u0939\u0948\u0964 \u0935\u0939 \u0935\u0928 \u0939\u0948\u0964",
     {"\u092f\u0939 \u0918\u0930 \u0939\u0948\u0964",
      "\u0935\u0939 \u0935\u0928 \u0939\u0948\u0964"},
     "hi"},
    {"arabic_question",
     "\u0645\u0627 \u0647\u0630\u0627\u061f \u0644\u0627 \u0623\u0639\u0631\u0641.",
     {"\u0645\u0627 \u0647\u0630\u0627\u061f", "\u0644\u0627 \u0623\u0639\u0631\u0641."},
     "ar"},
    {"greek_lowercase_goes_on",
     "\u0395\u03af\u03bd\u03b1\u03b9 3. \u03bf\u03b9 \u03ac\u03bb\u03bb\u03bf\u03b9.",
     {"\u0395\u03af\u03bd\u03b1\u03b9 3. \u03bf\u03b9 \u03ac\u03bb\u03bb\u03bf\u03b9."},
     "el"},
    {"capital_outside_ascii",
     "Es ist gut. \u00dcber alles.",
     {"Es ist gut.", "\u00dcber alles."},
     "de"},
    {"lowercase_outside_ascii",
     "Nous partons vs. \u00e9t\u00e9 ici.",
     {"Nous partons vs. \u00e9t\u00e9 ici."},
     "fr"},
};
INSTANTIATE_TEST_SUITE_P(OtherScripts, SentenceCases, ::testing::ValuesIn(kOtherScripts),
                         testing::CaseName<TCase>);

}  // namespace
}  // namespace splitta::conversion::sentences
