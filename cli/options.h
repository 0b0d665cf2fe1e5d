// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "conversion/line_end_style.h"

namespace splitta::cli {

// What the command line asks for when it asks for a conversion.
struct TConvertRequest {
  conversion::TLineEndStyle style = conversion::TLineEndStyle::lesLinux;
  bool in_place = false;
  // Without --in-place: at most one input ("-" or empty for standard input).
  // With --in-place: one or more files.
  std::vector<std::string> inputs;
  std::string output = "-";  // "-" is standard output
  bool force = false;        // convert files that look binary too
  bool keep_date = false;    // give the output the input's modification time
  // With --sentences: the language of the text, whose sentences go on lines of their own
  // instead of the lines split at dots.
  std::optional<std::string> sentences = std::nullopt;

  bool operator==(const TConvertRequest&) const = default;
};

struct THelpRequest {
  bool operator==(const THelpRequest&) const = default;
};
struct TVersionRequest {
  bool operator==(const TVersionRequest&) const = default;
};
struct TUsageError {
  std::string message;

  bool operator==(const TUsageError&) const = default;
};

using TCommandLine = std::variant<TConvertRequest, THelpRequest, TVersionRequest, TUsageError>;

// Reads the options with getopt_long. Never prints and never exits.
TCommandLine ParseCommandLine(int argc, char* const argv[]);

// The --help text.
std::string UsageText(const std::string& program);

}  // namespace splitta::cli
