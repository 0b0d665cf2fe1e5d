// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/version_text.h"

namespace splitta::conversion {

// Both views are first copied into strings, because std::string has no operator+ for a string_view
// before C++26. The result already ends in a newline, after the last licence line.
std::string VersionText(std::string_view program, std::string_view kernel) {
  return std::string(program) + " " + SPLITTA_VERSION + "\nkernel: " + std::string(kernel) +
         "\n"
         "Copyright (C) 2026 The splitta developers.\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace splitta::conversion
