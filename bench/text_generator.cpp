// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/text_generator.h"

#include <array>
#include <charconv>

namespace splitta::bench {
namespace {

// Builds pseudo-random prose from word tables: a sentence draws its tokens one by one, and each
// token is placed on the current line or on a new one. The random state and the line length live
// in the generator and carry over between calls. Each choice uses up draws from one sequence, so
// adding a draw or resizing a table changes the text that follows. A separate helper cuts finished
// text to a byte size without leaving a broken character. Line lengths are counted in bytes, so
// "€" takes 3 of the 70.
constexpr std::size_t kLineLength = 70;

constexpr std::array<std::string_view, 72> kWords = {
    "the",     "of",      "and",    "to",      "in",      "a",        "is",       "that",
    "for",     "it",      "was",    "on",      "with",    "he",       "as",       "you",
    "at",      "be",      "this",   "have",    "from",    "or",       "one",      "had",
    "by",      "word",    "but",    "not",     "what",    "all",      "were",     "we",
    "when",    "your",    "can",    "said",    "there",   "use",      "an",       "each",
    "which",   "she",     "do",     "how",     "their",   "if",       "will",     "up",
    "other",   "about",   "out",    "many",    "then",    "them",     "these",    "so",
    "market",  "report",  "price",  "morning", "river",   "window",   "company",  "letter",
    "quarter", "evening", "garden", "station", "history", "customer", "question", "number",
};

// Words with one or two multi-byte characters each.
constexpr std::array<std::string_view, 16> kAccentedWords = {
    "café",     "naïve",       "über",     "façade",    "résumé", "Zürich", "déjà",  "São",
    "Ångström", "smörgåsbord", "jalapeño", "coöperate", "Müller", "crème",  "señor", "Øresund",
};

constexpr std::array<std::string_view, 8> kSymbols = {"—", "€", "🙂", "😀", "—", "€", "→", "✓"};

constexpr std::array<std::string_view, 7> kAbbreviations = {"e.g.", "i.e.", "Dr.",    "etc.",
                                                            "Mr.",  "vs.",  "approx."};

void AppendNumber(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion always fits and its error code needs
  // no check.
  std::array<char, 24> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// Length of the UTF-8 sequence that `lead` begins; 0 for a continuation byte.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

// splitmix64: tiny, fast and good enough to make prose look varied.
std::uint64_t TextGenerator::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Gives 0 to `bound` - 1 and uses one draw; `bound` must not be 0.
std::size_t TextGenerator::Below(std::size_t bound) {
  return static_cast<std::size_t>(Next() % bound);
}

void TextGenerator::AppendToken(std::string& out, std::string_view token) {
  // The 1 is the space before the token: at length 60 a token of 9 bytes still fits (70), one of
  // 10 starts a new line. The break replaces the space.
  if (line_length_ > 0 && line_length_ + 1 + token.size() > kLineLength) {
    out += "\r\n";
    line_length_ = 0;
  } else if (line_length_ > 0) {
    out += ' ';
    ++line_length_;
  }
  out += token;
  line_length_ += token.size();
}

void TextGenerator::AppendRandomToken(std::string& out) {
  scratch_.clear();
  // Out of 1000: 210 accented words, 40 symbols, 30 decimals, 30 dollar amounts, 30 abbreviations
  // and 660 plain words.
  const std::size_t kind = Below(1000);
  if (kind < 210) {
    scratch_ = kAccentedWords[Below(kAccentedWords.size())];
  } else if (kind < 250) {
    scratch_ = kSymbols[Below(kSymbols.size())];
    if (scratch_ == "€") AppendNumber(scratch_, 1 + Below(500));
  } else if (kind < 280) {
    AppendNumber(scratch_, Below(100));
    scratch_ += '.';
    AppendNumber(scratch_, Below(100));
  } else if (kind < 310) {
    scratch_ = Below(8) == 0 ? "$$" : "$";
    AppendNumber(scratch_, 1 + Below(2000));
    if (Below(3) == 0) {
      scratch_ += '.';
      // Adding 10 keeps the fraction at two digits, as in "$1250.75".
      AppendNumber(scratch_, 10 + Below(90));
    }
  } else if (kind < 340) {
    scratch_ = kAbbreviations[Below(kAbbreviations.size())];
  } else {
    scratch_ = kWords[Below(kWords.size())];
  }
  AppendToken(out, scratch_);
}

void TextGenerator::AppendSentence(std::string& out) {
  // 4 to 16 tokens.
  const std::size_t word_count = 4 + Below(13);
  const std::size_t first = out.size();
  for (std::size_t i = 0; i < word_count; ++i) AppendRandomToken(out);
  // Added without a length check, so a full line can reach 71 bytes; after an abbreviation it
  // makes two dots, as in "etc..".
  out += '.';
  ++line_length_;
  // Capitalise the sentence's first letter when it is a plain ASCII one.
  const std::size_t start = out.find_first_not_of(" \r\n", first);
  if (start != std::string::npos && out[start] >= 'a' && out[start] <= 'z') {
    out[start] = static_cast<char>(out[start] - 'a' + 'A');
  }
  // Now and then a paragraph ends: an empty line follows.
  if (Below(12) == 0) {
    // With the length back at 0, the next token gets no leading space.
    out += "\r\n\r\n";
    line_length_ = 0;
  }
}

// Keeps the result at exactly `size` bytes, which must not exceed the text's length, or resize
// would pad it with NUL bytes.
void CutAtCharacterEnd(std::string& text, std::size_t size) {
  text.resize(size);
  if (size == 0) return;
  std::size_t lead = size - 1;
  while (lead > 0 && SequenceLength(static_cast<unsigned char>(text[lead])) == 0) --lead;
  // The last character lost its tail, so spaces replace what is left of it: "abc€" cut to 5 bytes
  // has its lead at 3, 3 + 3 > 5, and becomes "abc" and two spaces.
  if (lead + SequenceLength(static_cast<unsigned char>(text[lead])) > size) {
    text.replace(lead, size - lead, size - lead, ' ');
  }
  // Avoids ending on half of a CR LF pair.
  if (text.back() == '\r') text.back() = ' ';
}

}  // namespace splitta::bench
