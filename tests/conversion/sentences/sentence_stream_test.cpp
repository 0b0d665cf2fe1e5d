// SPDX-License-Identifier: GPL-3.0-or-later
// The sentence rule on a text that arrives in blocks: the same output wherever the blocks are
// cut, nothing but white space changed on random text, and bounded memory on runs that no
// decision can wait for.
#include "conversion/sentences/sentence_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/conversion/sentences/segmented.h"

namespace splitta::conversion::sentences {
namespace {

// A text with a case of every rule, in every script the rules treat apart, with CR LF and
// blank lines, and characters of two to four bytes.
const std::string kEveryRule =
    "Dr. Watson met Anna K. Berg in the U.S. How odd! He paid $19.99. Then\r\n"
    "he read www.example.org/a.html, e.g. the FAQ . . . and left.... We slept.\n"
    "\n"
    "1. Salt 2. Pepper \xe2\x80\xa2 3. Oil\n- dry\n3. fold. It ended. . . . Much later.\n"
    "\xe4\xbb\x8a\xe5\xa4\xa9\xe3\x80\x82\xe6\x88\x91\xef\xbc\x81 \xe0\xa4\xb9\xe0\xa5\xa4 "
    "\xf0\x9f\x98\x80 \"We lost.\" he said. Smith and co. They know\xe2\x80\xa6 Wait?\r\n\r\n" +
    // A word longer than the rules look back at, which ends like an initial.
    std::string(70, '\'') + "a. Bee";

TEST(SentenceStream, GivesTheSameOutputWhereverTheTextIsCut) {
  const std::string whole = Segmented(kEveryRule);
  for (std::size_t cut = 0; cut <= kEveryRule.size(); ++cut) {
    ASSERT_EQ(SegmentedInBlocks(kEveryRule, {cut}), whole) << "cut at " << cut;
  }
  std::vector<std::size_t> every_byte(kEveryRule.size());
  for (std::size_t k = 0; k < every_byte.size(); ++k) every_byte[k] = k;
  EXPECT_EQ(SegmentedInBlocks(kEveryRule, every_byte), whole);
}

std::string WithoutWhiteSpace(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  return text;
}

// Random text from pieces that each meet a rule.
std::string RandomText(std::mt19937& random, int most_pieces) {
  static const char* const kPieces[] = {
      "word",
      "Word",
      "Mr.",
      "etc.",
      "U.S.",
      "E.",
      "3.14",
      ".",
      "...",
      ". . .",
      "?",
      "!",
      "\"",
      ")",
      "(",
      "1.",
      "b)",
      "\xe2\x80\xa2",
      "-",
      "\xe3\x80\x82",
      "\xe2\x80\x9d",
      "\xc3\x9c",
      "\xff",
      "The",
      " ",
      " ",
      "  ",
      "\t",
      "\n",
      "\r\n",
      "\r",
      "\n\n",
      "$",
      "a",
  };
  std::string text;
  const int pieces = std::uniform_int_distribution<int>(0, most_pieces)(random);
  for (int k = 0; k < pieces; ++k) {
    text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
  }
  return text;
}

// Random text with random cuts: nothing but white space changes, no line has a space at either
// end, no two empty lines follow each other, and the cuts change nothing.
TEST(SentenceStream, ChangesNothingButWhiteSpaceOnRandomText) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(random, 80);
    const std::string out = Segmented(text);
    ASSERT_EQ(WithoutWhiteSpace(out), WithoutWhiteSpace(text)) << text;
    const std::vector<std::string> lines = LinesOf(out);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      if (line.empty()) {
        ASSERT_TRUE(k != 0 && k + 1 != lines.size() && !lines[k - 1].empty()) << text;
        continue;
      }
      ASSERT_TRUE(line.front() != ' ' && line.front() != '\t' && line.back() != ' ' &&
                  line.back() != '\t' && line.find('\r') == std::string::npos)
          << text;
    }
    ASSERT_TRUE(out.empty() || out.back() == '\n') << text;
    const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    ASSERT_EQ(SegmentedInBlocks(text, {cut / 2, cut}), out) << text;
  }
}

// With a text at hand far past a possible sentence end, its commonest cases are decided on a
// path of their own; given in blocks of sixteen bytes, every case is decided the general way.
// Both decide alike.
TEST(SentenceStream, DecidesAlikeWithLittleOrMuchOfTheTextAtHand) {
  std::mt19937 random(20261219);
  for (int round = 0; round < 200; ++round) {
    const std::string text = RandomText(random, 600);
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 16; cut < text.size(); cut += 16) cuts.push_back(cut);
    ASSERT_EQ(SegmentedInBlocks(text, cuts), Segmented(text)) << text;
  }
}

// A run of white space or of closing marks longer than anything a decision waits for is
// decided with the part held: the memory held stays bounded, and still nothing but white
// space changes.
TEST(SentenceStream, HoldsLittleOfRunsThatNoDecisionCanWaitFor) {
  const std::size_t run = 3 * TSentenceStream::kMostHeld;
  const std::string block(64 * 1024, ' ');
  for (const std::string& filler : {std::string(" "), std::string(")"), std::string(" \t")}) {
    TSentenceStream stream(TLineEndStyle::lesLinux, "en");
    std::string out(stream.Feed("It ends."));
    std::string fed = "It ends.";
    for (std::size_t sent = 0; sent < run; sent += block.size()) {
      std::string piece;
      while (piece.size() < block.size()) piece += filler;
      out += stream.Feed(piece);
      fed += piece;
      ASSERT_LE(stream.HeldBytes(), TSentenceStream::kMostHeld + block.size() + kLookBehind);
    }
    out += stream.Feed(" Next one.");
    fed += " Next one.";
    out += stream.Finish();
    EXPECT_EQ(WithoutWhiteSpace(out), WithoutWhiteSpace(fed));
    EXPECT_TRUE(out.starts_with("It ends.")) << out.substr(0, 20);
  }
}

}  // namespace
}  // namespace splitta::conversion::sentences
