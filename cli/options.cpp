// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "cli/quoted_name.h"

namespace splitta::cli {

namespace {

// The names people use for the three styles, in any letter case.
std::optional<conversion::TLineEndStyle> StyleNamed(std::string_view name) {
  using conversion::TLineEndStyle;
  struct TName {
    std::string_view name;
    TLineEndStyle style;
  };
  // Names must be in lower case here: `same` folds only the typed name, so a capital letter in
  // this table could never match.
  static constexpr TName kNames[] = {
      {"lf", TLineEndStyle::lesLinux},    {"unix", TLineEndStyle::lesLinux},
      {"linux", TLineEndStyle::lesLinux}, {"crlf", TLineEndStyle::lesWindows},
      {"dos", TLineEndStyle::lesWindows}, {"windows", TLineEndStyle::lesWindows},
      {"cr", TLineEndStyle::lesMacOS},    {"mac", TLineEndStyle::lesMacOS},
      {"macos", TLineEndStyle::lesMacOS},
  };
  const auto same = [name](std::string_view known) {
    // Given both ends, std::equal also compares the lengths, so "l" or "lfx" does not pass for
    // "lf". "CrLf" is folded letter by letter and matches "crlf".
    return std::equal(name.begin(), name.end(), known.begin(), known.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  for (const TName& known : kNames) {
    if (same(known.name)) return known.style;
  }
  return std::nullopt;
}

// The last field is what getopt_long returns, so a long option and its short letter share one case
// in ParseCommandLine. 'S' is missing from the short option string there, which leaves --sentences
// without a short form. The row of zeros ends the table.
constexpr option kLongOptions[] = {
    {"style", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, 'i'},
    {"force", no_argument, nullptr, 'f'},
    {"keep-date", no_argument, nullptr, 'k'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"sentences", optional_argument, nullptr, 'S'},
    {nullptr, 0, nullptr, 0},
};

// A language tag as BCP 47 spells it, loosely: "en", "en-GB", "pt_BR", "de-1996".
bool IsLanguageTag(std::string_view tag) {
  // Without a separator this is npos, and substr then takes the whole tag as the language: "en"
  // stays "en", while "pt_BR" gives "pt". The language must be two or three letters, so "e" and
  // "1996" are refused.
  const std::size_t primary = tag.find_first_of("-_");
  const std::string_view language = tag.substr(0, primary);
  if (language.size() < 2 || language.size() > 3 || !std::ranges::all_of(language, [](char c) {
        return std::isalpha(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  // The limit of 35 counts the whole tag, separators included. Digits are accepted only after the
  // first part, which has passed the letters-only test above: "de-1996" is accepted.
  return tag.size() <= 35 && std::ranges::all_of(tag, [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
         });
}

// The option getopt_long just stopped at, as typed: a long option without its value, or a
// short one alone, also when it came in a bundle such as "-ix".
std::string OptionText(char* const argv[]) {
  const std::string_view word = argv[optind - 1];
  // For a word without "=", find gives npos and the whole word is kept; "--help=3" becomes
  // "--help".
  if (word.starts_with("--")) return std::string(word.substr(0, word.find('=')));
  return std::string{'-', static_cast<char>(optopt)};
}

// Whether getopt_long stopped at a known long option that was given a value it does not take,
// such as "--help=3".
bool ValueNotTaken(char* const argv[]) {
  const std::string_view word = argv[optind - 1];
  // getopt_long sets optopt to 0 for a long name it does not know, and to the option's own value
  // for a known one. So "--help=3" leaves 'h' and gives true, while "--nonsense=3" leaves 0 and
  // gives false.
  return word.starts_with("--") && word.find('=') != std::string_view::npos && optopt != 0;
}

}  // namespace

// Goes through the options from left to right and returns at the first error, --help or --version,
// so "--help" before an unknown option still gives the help. When a value option is repeated, the
// last one counts. Whether the options and inputs fit together is judged only after the loop, so
// their order does not matter for that.
TCommandLine ParseCommandLine(int argc, char* const argv[]) {
  TConvertRequest request;
  // Needed because "-o -" leaves `request.output` equal to its default, yet must still clash with
  // --in-place.
  bool output_given = false;
  // getopt_long keeps its position in globals: start afresh, and let us word the errors (the
  // leading ':' tells a missing value from an unknown option).
  optind = 0;
  opterr = 0;
  while (true) {
    const int option = getopt_long(argc, argv, ":s:o:ifkhV", kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 's': {
        // `optarg` cannot be null here, since the option is declared with a required value; a
        // missing one arrives as ':' instead.
        const auto style = StyleNamed(optarg);
        if (!style) {
          return TUsageError{"unknown style " + QuotedArgument(optarg) +
                             " (lf, unix, linux; crlf, dos, windows; cr, mac, macos)"};
        }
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
      case 'f':
        request.force = true;
        break;
      case 'k':
        request.keep_date = true;
        break;
      case 'S':
        // An optional value is seen only when joined by "=". With "--sentences de", `optarg` is
        // null, the language becomes "en", and "de" is left among the inputs.
        if (optarg != nullptr && !IsLanguageTag(optarg)) {
          return TUsageError{"unknown language " + QuotedArgument(optarg) +
                             " (a language tag such as en, de or pt-BR)"};
        }
        request.sentences = optarg != nullptr ? optarg : "en";
        break;
      case 'h':
        return THelpRequest{};
      case 'V':
        return TVersionRequest{};
      // Returned when the command line ends before a required value, as with a closing "-o".
      case ':':
        return TUsageError{"option " + QuotedArgument(OptionText(argv)) + " needs a value"};
      default:
        // getopt_long returns '?' both for an unknown option and for a value that is not taken, so
        // the two are told apart here to get the right wording.
        if (ValueNotTaken(argv)) {
          return TUsageError{"option " + QuotedArgument(OptionText(argv)) + " takes no value"};
        }
        return TUsageError{"unknown option " + QuotedArgument(OptionText(argv))};
    }
  }
  // GNU getopt_long moves the operands behind the options as it reads, so "notes.txt -o out.txt"
  // leaves just "notes.txt" from `optind` on. Everything after "--" lands here too, even names
  // that start with a dash.
  request.inputs.assign(argv + optind, argv + argc);

  if (request.in_place) {
    if (output_given) return TUsageError{"--in-place and --output exclude each other"};
    if (request.inputs.empty()) return TUsageError{"--in-place needs at least one file"};
    // "-" would otherwise pass as a file name, but a stream has no file that could be replaced.
    for (const std::string& input : request.inputs) {
      if (input == "-") return TUsageError{"--in-place cannot convert standard input"};
    }
  } else if (request.inputs.size() > 1) {
    return TUsageError{"more than one input; use --in-place to convert several files"};
  }
  return request;
}

// Puts `program` into the synopsis and the examples. The style names, short letters and default
// language are written out by hand here, so a change to StyleNamed, kLongOptions or the "en"
// default in ParseCommandLine has to be repeated in this text.
std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [-s|--style STYLE] [-k|--keep-date] [--sentences[=LANG]]\n"
         "       [-o|--output OUTPUT] [INPUT]\n"
         "       " +
         program +
         " -i|--in-place [-s|--style STYLE] [-k|--keep-date] [--sentences[=LANG]]\n"
         "       [-f|--force] FILE...\n"
         "Put every sentence of a text file on a line of its own.\n"
         "\n"
         "Joins the lines of INPUT (standard input when INPUT is missing or -) by dropping\n"
         "every CR and LF, then writes a line break after every \".\" and before every \"$\"\n"
         "that starts a run of \"$\" (but not at the very start), and one final LF.\n"
         "\n"
         "With --sentences, finds where sentences really end instead: at \".\", \"?\", \"!\"\n"
         "and the sentence terminators of other scripts, but not in numbers, addresses,\n"
         "abbreviations, initials or list markers. A line break inside a paragraph counts\n"
         "as a space; a blank line ends a paragraph, and paragraphs stay apart by one empty\n"
         "line. Each sentence is written on a line of its own, followed by the line break.\n"
         "\n"
         "  -s, --style STYLE   line break to write: lf (default; also unix, linux),\n"
         "                      crlf (also dos, windows) or cr (also mac, macos)\n"
         "  -o, --output FILE   write to FILE (default: standard output, also for -);\n"
         "                      an existing FILE is replaced only once it is complete\n"
         "  -i, --in-place      convert each FILE into itself, safely; files that are\n"
         "                      not regular files, or look binary, are left alone\n"
         "  -f, --force         with --in-place, convert files that look binary too\n"
         "  -k, --keep-date     give the output the modification time of the input\n"
         "      --sentences[=LANG]\n"
         "                      one sentence per line, by the rules of language LANG:\n"
         "                      en (default) knows English abbreviations; any other tag\n"
         "                      gets the rules that hold for every language\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "      --              end of options\n"
         "\n"
         "Exit status: 0 on success, 1 when a file could not be converted or was left\n"
         "alone, 2 for a usage error.\n"
         "\n"
         "Examples:\n"
         "  " +
         program +
         " notes.txt -o notes-split.txt\n"
         "  " +
         program +
         " -s dos < report.txt > report-split.txt\n"
         "  " +
         program +
         " -i -k chapter*.txt\n"
         "  " +
         program + " --sentences README -o README.sentences\n";
}

}  // namespace splitta::cli
