// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_line.h"

#include <glib.h>

#include "conversion/version_text.h"

namespace splitta::ui {

// Turns the arguments into one variant value and supplies the help and version texts as strings,
// leaving printing and exit status to the caller. The scan runs left to right from index 1 and
// returns at the first help, version or error, so what follows is not looked at. Only a scan that
// reaches the end yields TOpenWindow.
TWindowCommandLine ParseWindowCommandLine(int argc, char* const argv[]) {
  TOpenWindow open;
  bool options_ended = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // The first -- is dropped and switches off the option tests, so -- -h opens a file named -h; a
    // second -- is itself taken as a file name.
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && (argument == "-h" || argument == "--help")) {
      return TShowHelp{};
    } else if (!options_ended && (argument == "-V" || argument == "--version")) {
      return TShowVersion{};
    } else if (!options_ended && argument.size() > 1 && argument.starts_with('-')) {
      // A lone - has size 1, misses this branch and is taken as a file name.
      return TCommandLineError{"unrecognized option '" + std::string(argument) + "'"};
    } else if (open.input_file) {
      // This asks whether a name was stored, not whether it has text: an empty first argument also
      // counts as the file.
      return TCommandLineError{"only one file can be opened, not also '" + std::string(argument) +
                               "'"};
    } else if (!g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr)) {
      // A text field holds UTF-8 only: the name would not reach the field as it is.
      return TCommandLineError{"the file name is not UTF-8 and cannot be shown in the window"};
    } else {
      open.input_file = std::string(argument);
    }
  }
  return open;
}

std::string WindowUsageText() {
  return "Usage: splitta [FILE]\n"
         "Open the splitta window, with FILE in \"Input file\" when it is given.\n"
         "\n"
         "The window puts every sentence of a text file on a line of its own. Ctrl+O in\n"
         "\"Input file\" or \"Output file\" opens a file chooser for that field. Without a\n"
         "window, use splitta-cli.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "      --         end of options, for a file whose name begins with -\n"
         "\n"
         "The toolkit's own options, such as --display=DISPLAY, are taken too.\n";
}

std::string WindowVersionText(std::string_view kernel) {
  return conversion::VersionText("splitta", kernel);
}

}  // namespace splitta::ui
