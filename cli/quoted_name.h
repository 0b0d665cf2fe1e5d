// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace splitta::cli {

// A file name as messages show it, quoted as the GNU tools quote names for a shell: as it is
// when it needs nothing; in single quotes when it holds blanks, quotes or other characters a
// shell reads specially; with control characters, and bytes that are not UTF-8, written as
// $'\n' or $'\033' escapes, so that a name can neither break a message over two lines nor send
// escape sequences to the terminal. The empty name is ''.
std::string QuotedName(std::string_view name);

// A word from the command line as a message quotes it: always in quotes, escaped as QuotedName
// escapes names ('-x', '--'$'\033''[2J').
std::string QuotedArgument(std::string_view word);

}  // namespace splitta::cli
