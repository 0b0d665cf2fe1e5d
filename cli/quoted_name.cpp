// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/quoted_name.h"

#include <cstdio>

namespace splitta::cli {
namespace {

constexpr std::string_view kShellSpecial = " !\"#$&'()*;<=>?[\\]^`{|}";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the printable UTF-8 character at the start of `text`, or 0 when its first byte
// must be escaped: a control character, a C1 control, or a byte that is not valid UTF-8.
std::size_t PrintableLength(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x20 || byte == 0x7F) return 0;
  if (byte < 0x80) return 1;
  std::size_t length = 0;
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t next = 1; next < length; ++next) {
    if (!IsContinuation(static_cast<unsigned char>(text[next]))) return 0;
  }
  // U+0080 to U+009F are controls too.
  if (byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) return 0;
  return length;
}

std::string Escape(unsigned char byte) {
  switch (byte) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", byte);
  return octal;
}

bool NeedsQuotes(std::string_view name) {
  if (name.front() == '~') return true;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = PrintableLength(name.substr(at));
    if (length == 0 || kShellSpecial.find(name[at]) != std::string_view::npos) return true;
    at += length;
  }
  return false;
}

}  // namespace

std::string QuotedName(std::string_view name) {
  if (name.empty()) return "''";
  if (!NeedsQuotes(name)) return std::string(name);
  // Runs of printable characters go in '...', a quote is \', and runs of escapes go in $'...';
  // the shell joins the pieces into one word.
  std::string quoted;
  enum class TPiece { kNone, kQuoted, kEscaped } open = TPiece::kNone;
  const auto enter = [&](TPiece piece) {
    if (open == piece) return;
    if (open != TPiece::kNone) quoted += '\'';
    if (piece == TPiece::kEscaped) quoted += '$';
    if (piece != TPiece::kNone) quoted += '\'';
    open = piece;
  };
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = PrintableLength(name.substr(at));
    if (length == 0) {
      enter(TPiece::kEscaped);
      quoted += Escape(static_cast<unsigned char>(name[at]));
      ++at;
    } else if (name[at] == '\'') {
      enter(TPiece::kNone);
      quoted += "\\'";
      ++at;
    } else {
      enter(TPiece::kQuoted);
      quoted.append(name.substr(at, length));
      at += length;
    }
  }
  enter(TPiece::kNone);
  return quoted;
}

std::string QuotedArgument(std::string_view word) {
  std::string quoted = QuotedName(word);
  if (NeedsQuotes(word)) return quoted;
  return "'" + quoted + "'";
}

}  // namespace splitta::cli
