// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What the window program's command line asks for, once the toolkit has taken its own options
// (--display and the like) from it.
namespace splitta::ui {

// Open the window, with `input_file` in "Input file" when one is given.
struct TOpenWindow {
  std::optional<std::string> input_file;
  bool operator==(const TOpenWindow&) const = default;
};
struct TShowHelp {
  bool operator==(const TShowHelp&) const = default;
};
struct TShowVersion {
  bool operator==(const TShowVersion&) const = default;
};
struct TCommandLineError {
  std::string message;
  bool operator==(const TCommandLineError&) const = default;
};

using TWindowCommandLine = std::variant<TOpenWindow, TShowHelp, TShowVersion, TCommandLineError>;

// Reads `splitta [-h|--help] [-V|--version] [--] [FILE]`. Never prints and never exits.
TWindowCommandLine ParseWindowCommandLine(int argc, char* const argv[]);

// The --help and --version texts.
std::string WindowUsageText();
std::string WindowVersionText(std::string_view kernel);

}  // namespace splitta::ui
