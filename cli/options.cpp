#include "cli/options.h"

#include <getopt.h>

#include <optional>
#include <string_view>

namespace splitta::cli {

namespace {

std::optional<conversion::TLineEndStyle> StyleNamed(std::string_view name) {
  using conversion::TLineEndStyle;
  if (name == "lf") return TLineEndStyle::lesLinux;
  if (name == "crlf") return TLineEndStyle::lesWindows;
  if (name == "cr") return TLineEndStyle::lesMacOS;
  return std::nullopt;
}

constexpr option kLongOptions[] = {
    {"style", required_argument, nullptr, 's'}, {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, 'i'},    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
};

// The option getopt_long just stopped at, as typed: a long option without its value, or a
// short one alone, also when it came in a bundle such as "-ix".
std::string OptionText(char* const argv[]) {
  const std::string_view word = argv[optind - 1];
  if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
  return std::string{'-', static_cast<char>(optopt)};
}

}  // namespace

TCommandLine ParseCommandLine(int argc, char* const argv[]) {
  TConvertRequest request;
  bool output_given = false;
  // getopt_long keeps its position in globals: start afresh, and let us word the errors (the
  // leading ':' tells a missing value from an unknown option).
  optind = 0;
  opterr = 0;
  while (true) {
    const int option = getopt_long(argc, argv, ":s:o:ihV", kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 's': {
        const auto style = StyleNamed(optarg);
        if (!style)
          return TUsageError{"unknown style '" + std::string(optarg) + "' (lf, crlf or cr)"};
        request.style = *style;
        break;
      }
      case 'o':
        request.output = optarg;
        output_given = true;
        break;
      case 'i':
        request.in_place = true;
        break;
      case 'h':
        return THelpRequest{};
      case 'V':
        return TVersionRequest{};
      case ':':
        return TUsageError{"option '" + OptionText(argv) + "' needs a value"};
      default:
        return TUsageError{"unknown option '" + OptionText(argv) + "'"};
    }
  }
  request.inputs.assign(argv + optind, argv + argc);

  if (request.in_place) {
    if (output_given) return TUsageError{"--in-place and --output exclude each other"};
    if (request.inputs.empty()) return TUsageError{"--in-place needs at least one file"};
    for (const std::string& input : request.inputs) {
      if (input == "-") return TUsageError{"--in-place cannot convert standard input"};
    }
  } else if (request.inputs.size() > 1) {
    return TUsageError{"more than one input; use --in-place to convert several files"};
  }
  return request;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [-s|--style lf|crlf|cr] [-o|--output OUTPUT] [INPUT]\n"
         "       " +
         program +
         " -i|--in-place [-s|--style lf|crlf|cr] FILE...\n"
         "Put every sentence of a text file on a line of its own.\n"
         "\n"
         "Joins the lines of INPUT (standard input when INPUT is missing or -) by dropping\n"
         "every CR and LF, then writes a line break after every \".\" and before every \"$\"\n"
         "that starts a run of \"$\" (but not at the very start), and one final LF.\n"
         "\n"
         "  -s, --style STYLE   line break to write: lf (default), crlf or cr\n"
         "  -o, --output FILE   write to FILE (default: standard output, also for -);\n"
         "                      an existing FILE is replaced only once it is complete\n"
         "  -i, --in-place      convert each FILE into itself, safely\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "      --              end of options\n"
         "\n"
         "Exit status: 0 on success, 1 when a file could not be converted, 2 for a usage error.\n"
         "\n"
         "Examples:\n"
         "  " +
         program +
         " notes.txt -o notes-split.txt\n"
         "  " +
         program +
         " -s crlf < report.txt > report-split.txt\n"
         "  " +
         program + " -i chapter*.txt\n";
}

}  // namespace splitta::cli
