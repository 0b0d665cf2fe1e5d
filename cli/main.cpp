// SPDX-License-Identifier: GPL-3.0-or-later
// splitta-cli: the conversion of the window from the command line, streaming.
#include "cli/program.h"
#include "conversion/user_locale.h"

int main(int argc, char* argv[]) {
  splitta::conversion::UseUserLocale();
  return splitta::cli::RunProgram(argc, argv);
}
