/*
 * Takes line ends out of a run of bytes, puts line breaks around the bytes that the break rule
 * picks, or does both in one pass. These byte-by-byte loops are handed out as one table of
 * function pointers. A break before a byte depends on the dollar-run state the previous byte left,
 * so the splitting loops carry that state in and out by reference, and two helpers settle it where
 * separately handled pieces meet.
 */
#include "conversion/scalar_kernel.h"

#include <algorithm>

namespace splitta::conversion {
namespace {

char* PutLineBreak(char* out, TLineBreak line_break) {
  out[0] = line_break.first;
  if (line_break.size == 2) out[1] = line_break.second;
  return out + line_break.size;
}

// One joined byte, with the line breaks the rule gives it.
char* PutByte(char byte, char* out, TLineBreak line_break, bool& in_dollar_run) {
  if (BreaksBefore(byte, in_dollar_run)) out = PutLineBreak(out, line_break);
  *out++ = byte;
  if (BreaksAfter(byte)) out = PutLineBreak(out, line_break);
  in_dollar_run = InDollarRunAfter(byte);
  return out;
}

char* Join(const char* in, const char* end, char* out) {
  for (; in != end; ++in) {
    if (!IsLineEnd(*in)) *out++ = *in;
  }
  return out;
}

std::size_t CountLineBreaks(const char* in, const char* end) {
  std::size_t count = 0;
  // Starts as if a run were going on, so a first break that hangs on the real state is not
  // counted; PieceBreaksBefore tells when it is due.
  bool in_dollar_run = true;
  for (; in != end; ++in) {
    count += LineBreaksOf(*in, in_dollar_run);
    in_dollar_run = InDollarRunAfter(*in);
  }
  return count;
}

char* Split(const char* in, const char* end, char* out, TLineBreak line_break,
            bool& in_dollar_run) {
  for (; in != end; ++in) out = PutByte(*in, out, line_break, in_dollar_run);
  return out;
}

char* JoinAndSplit(const char* in, const char* end, char* out, TLineBreak line_break,
                   bool& in_dollar_run) {
  for (; in != end; ++in) {
    if (!IsLineEnd(*in)) out = PutByte(*in, out, line_break, in_dollar_run);
  }
  return out;
}

bool Everywhere() { return true; }

constexpr TKernel kScalarKernel = {"scalar",        Everywhere, Join,
                                   CountLineBreaks, Split,      JoinAndSplit};

}  // namespace

const TKernel& ScalarKernel() { return kScalarKernel; }

bool PieceBreaksBefore(std::string_view raw, bool in_dollar_run) {
  const auto first = std::find_if_not(raw.begin(), raw.end(), IsLineEnd);
  // Split on its own, the piece had a run going on before its first byte.
  return first != raw.end() && BreaksBefore(*first, in_dollar_run) && !BreaksBefore(*first, true);
}

bool InDollarRunAfterPiece(std::string_view raw, bool in_dollar_run) {
  const auto last = std::find_if_not(raw.rbegin(), raw.rend(), IsLineEnd);
  // A piece of line ends alone, or an empty one, passes the incoming state on.
  return last == raw.rend() ? in_dollar_run : InDollarRunAfter(*last);
}

}  // namespace splitta::conversion
