// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/reference_split.h"

namespace splitta::testing {

// Models the splitting one character position at a time. The text is first divided by recording
// the byte where each character begins; the split loop then looks up each character and its
// predecessor as views, so the caller's text must outlive them. A malformed or truncated sequence
// yields a one-byte character, so every byte belongs to some character and the division always
// advances.
std::size_t ReferenceCharByteLength(std::string_view text, std::size_t start) {
  const auto first = static_cast<unsigned char>(text[start]);
  std::size_t length = 1;
  if (first >= 0xC0 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
  } else if (first >= 0xF0 && first <= 0xF7) {
    length = 4;
  }
  // Every byte after the first must be there and be a continuation byte, or the first byte
  // stands alone.
  for (std::size_t k = 1; k < length; ++k) {
    // E2 82 at the end of the text claims 3 bytes, passes at k = 1 and runs out at k = 2, so E2
    // stands alone and 82 becomes the next character.
    if (start + k >= text.size()) return 1;
    const auto next = static_cast<unsigned char>(text[start + k]);
    if (next < 0x80 || next > 0xBF) return 1;
  }
  return length;
}

TReferenceChars::TReferenceChars(std::string_view text) : text_(text) {
  for (std::size_t start = 0; start < text.size(); start += ReferenceCharByteLength(text, start)) {
    starts_.push_back(start);
  }
}

std::string_view TReferenceChars::At(std::size_t position) const {
  if (position == 0) position = 1;
  if (position > Count()) return {};
  const std::size_t start = StartOf(position);
  return text_.substr(start, ReferenceCharByteLength(text_, start));
}

std::size_t ReferenceCharCount(std::string_view text) { return TReferenceChars(text).Count(); }

std::string_view ReferenceCharAt(std::string_view text, std::size_t position) {
  return TReferenceChars(text).At(position);
}

TReferenceSplit ReferenceSplitAtDots(std::string_view text,
                                     const conversion::TLineEndStyleProvider& style,
                                     const conversion::TProgressHook& hook,
                                     const conversion::TSplitRule& rule) {
  TReferenceSplit run;
  const auto append_break = [&] {
    const conversion::TLineEndStyle now = style();
    run.styles_read.push_back(now);
    run.result += conversion::LineBreakOf(now);
  };

  const std::string_view run_byte(&rule.run_byte, 1);
  const auto breaks_after = [&rule](std::string_view c) {
    return c.size() == 1 && rule.BreaksAfter(c[0]);
  };
  const TReferenceChars chars(text);
  for (std::size_t i = 1; i <= chars.Count(); ++i) {
    // Counts characters, not bytes: a text of 2500 characters records 1000 and 2000, even when the
    // hook is empty.
    if (i % 1000 == 0) {
      run.hook_positions.push_back(i);
      if (hook) hook();
    }
    const std::string_view c = chars.At(i);
    // At i = 1 this asks for position 0 and gets the first character itself, so a text that begins
    // with the run byte gets no break before it.
    const std::string_view p = chars.At(i - 1);
    bool appended = false;
    // With "$" as the run byte and a break after ".", "a$$b." becomes "a", break, "$$b.", break:
    // the second "$" follows its own kind.
    if (p != run_byte && c == run_byte) {
      append_break();
      run.result += c;
      appended = true;
    }
    if (breaks_after(c)) {
      run.result += c;
      append_break();
      appended = true;
    }
    if (!appended) run.result += c;
  }
  return run;
}

std::string WithoutLineEnds(std::string_view raw, const conversion::TSplitRule& rule) {
  std::string joined;
  for (const char byte : raw) {
    if (!rule.dropped.Has(byte)) joined += byte;
  }
  return joined;
}

}  // namespace splitta::testing
