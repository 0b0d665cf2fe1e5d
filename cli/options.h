#pragma once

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
};

struct THelpRequest {};
struct TVersionRequest {};
struct TUsageError {
  std::string message;
};

using TCommandLine = std::variant<TConvertRequest, THelpRequest, TVersionRequest, TUsageError>;

// Reads the options with getopt_long. Never prints and never exits.
TCommandLine ParseCommandLine(int argc, char* const argv[]);

// The --help text.
std::string UsageText(const std::string& program);

}  // namespace splitta::cli
