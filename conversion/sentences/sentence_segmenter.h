// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/sentences/language_words.h"
#include "conversion/sentences/sentence_rules.h"
#include "conversion/sentences/stop_bits.h"
#include "conversion/sentences/text_scan.h"
#include "conversion/sentences/unicode_chars.h"

namespace splitta::conversion::sentences {

// How many bytes after a possible sentence end (past its spaces) the rules look at.
inline constexpr std::size_t kLookahead = 64;
// How many bytes of the word before a full stop they look at; a longer word is no
// abbreviation. The bytes segmented last must be kept this far back.
inline constexpr std::size_t kLookBehind = 64;

// What may follow the bytes a segmenter is given.
enum class TTextEnd : std::uint8_t {
  kMayGoOn,  // more text may follow: stop where a decision needs bytes not given yet
  kCut,      // more may follow, but no more can be held: decide with the bytes given
  kEnds,     // the text ends here
};

// Puts each sentence of a text on a line of its own, in one pass over the text given in
// windows, with the state between them kept here. Within a paragraph a line break with the
// spaces and tabs around it becomes one space; a blank line ends a paragraph, and one empty
// line separates paragraphs in the output; each sentence is written without leading or
// trailing spaces, followed by the line break. Where a sentence ends is decided by the rules
// of sentence_rules.h, from the kinds of text before and after a possible end.
class TSentenceSegmenter {
 public:
  TSentenceSegmenter(std::string_view line_break, const TLanguageWords& words)
      : line_break_(line_break),
        words_(words),
        deciding_(TDecidingChars::Get()),
        stops_among_64_(FastestStopBits().among_64) {
    line_break.copy(line_break_bytes_, sizeof line_break_bytes_);
  }

  // Plain text is copied kStopsAhead bytes at a time, past the byte that stops the copy too:
  // Segment reads up to this many bytes past the window (whatever they hold) and stores up to
  // this many past what it writes.
  static constexpr std::size_t kStopsAhead = 128;
  static constexpr std::size_t kCopiedPast = kStopsAhead;

  // One bit for each of kStopsAhead bytes, the first lowest.
  __extension__ typedef unsigned __int128 TStops;

  // The room Segment needs for `size` bytes of text: one line break for each byte at the most
  // (which then also ends a sentence, a paragraph or the text), and kCopiedPast bytes more.
  static std::size_t MostWritten(std::size_t size, std::size_t line_break_size) {
    return (size + 2) * (1 + line_break_size) + kCopiedPast;
  }

  struct TSegmented {
    std::size_t next;     // the index of the first byte not segmented
    std::size_t written;  // the bytes written to `out`
  };

  // Segments `window` from index `from` on and writes the output to `out`, which has room for
  // MostWritten(window.size() - from) bytes. kCopiedPast bytes after `window` can be read.
  // `window` starts at offset `window_offset` of the
  // text, and holds from that offset on every byte not yet segmented and at least kLookBehind
  // bytes before them (or all, near the start). With kMayGoOn, the bytes from `next` on must be
  // given again, with more behind them; otherwise `next` is the window's size.
  TSegmented Segment(std::string_view window, std::uint64_t window_offset, std::size_t from,
                     TTextEnd text_end, char* out);

 private:
  // A list marker: "1.", "12)", "a.", "b.)".
  struct TListMarker {
    enum class TKind : std::uint8_t { kNone, kNumber, kLowerLetter, kUpperLetter };
    TKind kind = TKind::kNone;
    unsigned value = 0;
    const char* dot = nullptr;  // its ".", if it has one
  };
  // A run of spaces, tabs and line breaks.
  struct TGap {
    const char* end;
    int line_breaks;
    bool complete;  // whether something other than white space follows in the window
  };

  // Each step segments from `at` and returns where it stopped, or nullptr when it needs
  // bytes after the window.
  const char* Gap(const char* at);
  const char* Terminators(const char* at);
  const char* OtherChar(const char* at);
  const char* PossibleListMarker(const char* at);
  char NextMarkerStart() const;
  // Opens a sentence at `at`; false where that needs bytes after the window.
  bool BeginSentence(const char* at) {
    // Most sentences start with a word in an open paragraph.
    if (paragraph_open_ && HasLookahead(at) && StartsWord(at, end_)) {
      sentence_open_ = true;
      marker_dot_ = kNoOffset;
      return true;
    }
    return OpenSentence(at);
  }
  bool OpenSentence(const char* at);
  const char* CopyPlain(const char* at);
  const char* CopyPlainInList(const char* at);
  const char* StopBeforeWord(const char* at);
  const char* NextParagraph(const char* next);
  std::size_t BlanksBefore(const char* at) const;
  const char* TakeBackBlanks(const char* at);

  void EndSentence();
  void EndParagraph();
  void WriteGap(const char* begin, const TGap& gap);
  void Write(const char* begin, const char* end) {
    const auto size = static_cast<std::size_t>(end - begin);
    // Most pieces are short: copied with two fixed-size moves that may overlap, not a call.
    if (size >= 8 && size <= 16) {
      std::memcpy(cursor_, begin, 8);
      std::memcpy(cursor_ + size - 8, end - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(cursor_, begin, 4);
      std::memcpy(cursor_ + size - 4, end - 4, 4);
    } else if (size < 4) {
      for (std::size_t k = 0; k < size; ++k) cursor_[k] = begin[k];
    } else {
      std::memcpy(cursor_, begin, size);
    }
    cursor_ += size;
    plain_begin_ = nullptr;
  }

  // The line break is one or two bytes: both are stored, into the room kept past the output.
  void WriteLineBreak() {
    std::memcpy(cursor_, line_break_bytes_, sizeof line_break_bytes_);
    cursor_ += line_break_.size();
    plain_begin_ = nullptr;
  }

  TGap ScanGap(const char* at) const;
  bool HasLookahead(const char* at) const {
    return static_cast<std::size_t>(end_ - at) >= kLookahead || text_end_ != TTextEnd::kMayGoOn;
  }
  const char* LookaheadLimit(const char* at) const {
    return static_cast<std::size_t>(end_ - at) > kLookahead ? at + kLookahead : end_;
  }
  TListMarker ListMarkerAt(const char* at, const char* limit) const;
  bool ContinuesList(const TListMarker& marker) const;
  // Whether the byte before `at` belongs to the same word.
  bool IsAttached(const char* at) const { return at != begin_ && !IsWhiteSpace(at[-1]); }
  TBefore KindOfWordBefore(const char* stop) const;
  TBefore KindOfListedWord(std::string_view word) const;
  // The kind of the text after a possible end, and where its first word starts when that is
  // capitalised (kCapital): whether it is a function word is asked only where that matters.
  struct TTextAfter {
    TAfter kind;
    const char* capital = nullptr;
  };
  TTextAfter KindOfTextAfter(const char* at, bool after_line_break, TBefore before) const;
  const char* Conclude(const char* at, const char* end, const TGap& gap, TTextAfter text_after,
                       TBefore coarse, bool single_stop);
  struct TKinds {
    TBefore before;
    TAfter after;
  };
  TKinds KindsAround(const char* at, TTextAfter text_after, const char* gap_end, TBefore coarse,
                     bool single_stop) const;
  bool IsFunctionWord(const char* at, const char* limit) const;

  std::uint64_t OffsetOf(const char* at) const {
    return window_offset_ + static_cast<std::uint64_t>(at - begin_);
  }

  const std::string_view line_break_;
  char line_break_bytes_[2] = {};
  const TLanguageWords& words_;
  const TDecidingChars& deciding_;
  decltype(TStopBits::among_64) const stops_among_64_;

  // The state between windows.
  bool paragraph_open_ = false;    // a sentence of the current paragraph has been written
  bool paragraph_before_ = false;  // a paragraph has been written before the current one
  bool sentence_open_ = false;     // some of the current sentence has been written
  static constexpr std::uint64_t kNoOffset = ~std::uint64_t{0};
  std::uint64_t marker_dot_ = kNoOffset;  // the "." of the current sentence's list marker
  TListMarker::TKind list_kind_ = TListMarker::TKind::kNone;  // the paragraph's last marker
  unsigned list_value_ = 0;

  // The window being segmented.
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t window_offset_ = 0;
  TTextEnd text_end_ = TTextEnd::kMayGoOn;
  char* cursor_ = nullptr;  // where the output goes on
  // The bytes last written, when they were plain text copied as it came: its blanks at the end
  // are taken back when a line break or a decision follows them.
  const char* plain_begin_ = nullptr;
  const char* plain_end_ = nullptr;
  // Where the bytes that CopyPlain last wrote as they came begin: after the last white space
  // or sentence end it wrote in a form of its own.
  const char* verbatim_from_ = nullptr;
  // The bytes that stop CopyPlain among the kStopsAhead from `stops_begin_`; `stops_begin_` is
  // the window's end while none have been found in it.
  const char* stops_begin_ = nullptr;
  TStops stops_ = 0;
};

// The kinds before and after the terminators at `at`, told apart as far as the decision needs:
// a single full stop by the word before it, where that can matter; a capitalised word after
// it, by whether it is a function word, where that can matter then. Inline: every full stop
// that the copying loop decides comes through here.
inline TSentenceSegmenter::TKinds TSentenceSegmenter::KindsAround(const char* at,
                                                                  TTextAfter text_after,
                                                                  const char* gap_end,
                                                                  TBefore coarse,
                                                                  bool single_stop) const {
  TKinds kinds{coarse, text_after.kind};
  const bool capital = kinds.after == TAfter::kCapital;
  if (single_stop &&
      (WordKindMatters(kinds.after) || (capital && WordKindMatters(TAfter::kFunctionWord)))) {
    kinds.before = KindOfWordBefore(at);
  }
  if (capital &&
      Decide(kinds.before, TAfter::kCapital) != Decide(kinds.before, TAfter::kFunctionWord) &&
      IsFunctionWord(text_after.capital, LookaheadLimit(gap_end))) {
    kinds.after = TAfter::kFunctionWord;
  }
  return kinds;
}

}  // namespace splitta::conversion::sentences
