// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as ParseCommandLine reads it, with no process around it.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace splitta::cli {

// Readable failure messages for the parse results.
void PrintTo(const TConvertRequest& request, std::ostream* out) {
  *out << "convert{style " << static_cast<int>(request.style)
       << (request.in_place ? ", in place" : "") << ", inputs [";
  // Each name brings its own leading blank and quotes, so an empty list prints as [ ] while a list
  // holding one empty name prints as [ '' ].
  for (const std::string& input : request.inputs) *out << " '" << input << "'";
  *out << " ], output '" << request.output << "'" << (request.force ? ", force" : "")
       << (request.keep_date ? ", keep date" : "")
       << (request.sentences ? ", sentences in " + *request.sentences : "") << "}";
}
// The overloads for the parse results stand outside the unnamed namespace: GoogleTest finds
// PrintTo by argument-dependent lookup, which searches the namespace of the printed type and does
// not look into an unnamed one nested there.
void PrintTo(const THelpRequest&, std::ostream* out) { *out << "help"; }
void PrintTo(const TVersionRequest&, std::ostream* out) { *out << "version"; }
void PrintTo(const TUsageError& error, std::ostream* out) {
  *out << "usage error '" << error.message << "'";
}

namespace {

// Names each instance after its case.
template <typename TCase>
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
  // The result becomes part of the test's name, so within one table the names must be unique and
  // made of letters and digits, without blanks or dashes.
  return info.param.name;
}

using conversion::TLineEndStyle;

// The defaults are what the parser must report for options that are not given: line ends of
// lesLinux, output "-" and no conversion in place. A row therefore spells out only what its own
// arguments change.
TConvertRequest Request(std::vector<std::string> inputs,
                        TLineEndStyle style = TLineEndStyle::lesLinux, std::string output = "-",
                        bool in_place = false) {
  // The values go in by position, so they must follow the order in which TConvertRequest takes
  // them. Force, keep_date and sentences are not set here; rows that need them assign them
  // afterwards.
  return {style, in_place, std::move(inputs), std::move(output)};
}

TConvertRequest InPlace(std::vector<std::string> files,
                        TLineEndStyle style = TLineEndStyle::lesLinux) {
  // The output stays at the default "-", because a row that gives both -i and -o expects a usage
  // error instead of a request.
  return Request(std::move(files), style, "-", true);
}

struct ParseCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  // Either a request or a TUsageError; for an error the row fixes the whole message, not just the
  // kind of result.
  TCommandLine want;
};

// Without an overload GoogleTest would fall back to dumping the bytes of the case.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// The error rows also settle which part of the command line a message repeats. In the bundle "-ix"
// only '-x' is named, an abbreviation such as '--sty' stays as typed, and "--bogus=1" is reported
// without its value. Control characters appear in shell quoting: a style of l, newline, f reads
// 'l'$'\n''f'.
const ParseCase kParseCases[] = {
    {"NothingReadsStandardInput", {}, Request({})},
    {"OneInput", {"in.txt"}, Request({"in.txt"})},
    {"DashIsAnInput", {"-"}, Request({"-"})},
    {"OptionsAfterTheInput",
     {"in.txt", "-o", "out.txt", "-s", "crlf"},
     Request({"in.txt"}, TLineEndStyle::lesWindows, "out.txt")},
    {"LongOptionsWithEquals",
     {"--style=cr", "--output=out.txt", "in.txt"},
     Request({"in.txt"}, TLineEndStyle::lesMacOS, "out.txt")},
    {"ShortOptionValueAttached",
     {"-scrlf", "-oout.txt"},
     Request({}, TLineEndStyle::lesWindows, "out.txt")},
    {"StyleLf", {"-s", "lf", "in.txt"}, Request({"in.txt"})},
    {"LastStyleWins", {"-s", "cr", "-s", "crlf"}, Request({}, TLineEndStyle::lesWindows)},
    {"OutputDashIsStandardOutput", {"-o", "-", "in.txt"}, Request({"in.txt"})},
    {"DoubleDashEndsOptions", {"--", "-s"}, Request({"-s"})},
    {"DoubleDashAfterOptions", {"-s", "cr", "--", "-o"}, Request({"-o"}, TLineEndStyle::lesMacOS)},
    {"InPlaceSeveralFiles", {"-i", "a.txt", "b.txt"}, InPlace({"a.txt", "b.txt"})},
    {"InPlaceLongWithStyle",
     {"a.txt", "--in-place", "-s", "cr"},
     InPlace({"a.txt"}, TLineEndStyle::lesMacOS)},
    {"HelpShort", {"-h"}, THelpRequest{}},
    {"HelpAmongOthers", {"in.txt", "--help", "-s", "cr"}, THelpRequest{}},
    {"VersionShort", {"-V"}, TVersionRequest{}},
    {"VersionLong", {"--version"}, TVersionRequest{}},
    {"UnknownShortOption", {"-x"}, TUsageError{"unknown option '-x'"}},
    {"UnknownShortOptionInABundle", {"-ix", "a.txt"}, TUsageError{"unknown option '-x'"}},
    {"UnknownLongOption", {"--bogus"}, TUsageError{"unknown option '--bogus'"}},
    {"StyleWithoutValue", {"-s"}, TUsageError{"option '-s' needs a value"}},
    {"OutputWithoutValue", {"in.txt", "--output"}, TUsageError{"option '--output' needs a value"}},
    {"UnknownStyle",
     {"-s", "lfcr"},
     TUsageError{"unknown style 'lfcr' (lf, unix, linux; crlf, dos, windows; cr, mac, macos)"}},
    {"ValueGivenToAnOptionWithout", {"--help=3"}, TUsageError{"option '--help' takes no value"}},
    {"AbbreviationGivenAValue", {"--in=yes", "a.txt"}, TUsageError{"option '--in' takes no value"}},
    {"UnknownLongOptionWithAValue", {"--bogus=1"}, TUsageError{"unknown option '--bogus'"}},
    {"UnknownOptionWithAnEscapeSequence",
     {"--\033]0;title\a"},
     TUsageError{"unknown option '--'$'\\033'']0;title'$'\\a'"}},
    {"UnknownStyleWithANewline",
     {"-s", "l\nf"},
     TUsageError{"unknown style 'l'$'\\n''f' (lf, unix, linux; crlf, dos, windows; cr, mac, "
                 "macos)"}},
    {"AbbreviatedOptionWithoutItsValue", {"--sty"}, TUsageError{"option '--sty' needs a value"}},
    {"ForceAndKeepDate",
     {"-i", "-f", "--keep-date", "a.txt"},
     [] {
       // The lambda is called on the spot, so the row holds the finished request and not a
       // function.
       TConvertRequest request = InPlace({"a.txt"});
       request.force = true;
       request.keep_date = true;
       return request;
     }()},
    {"ForceAndKeepDateBundled",
     {"-ifk", "a.txt"},
     [] {
       // The bundle must give the same request as the separate options of the row before, with "k"
       // standing for --keep-date.
       TConvertRequest request = InPlace({"a.txt"});
       request.force = true;
       request.keep_date = true;
       return request;
     }()},
    {"SentencesInEnglishByDefault",
     {"--sentences", "in.txt"},
     [] {
       TConvertRequest request = Request({"in.txt"});
       // Without "=" the language falls back to "en"; the member is then set, which tells this
       // request from one that did not ask for sentences.
       request.sentences = "en";
       return request;
     }()},
    {"SentencesInALanguage",
     {"-i", "--sentences=pt-BR", "-s", "crlf", "a.txt"},
     [] {
       TConvertRequest request = InPlace({"a.txt"}, TLineEndStyle::lesWindows);
       // The tag is expected back with its letter case unchanged, unlike the style names, which
       // match in any case.
       request.sentences = "pt-BR";
       return request;
     }()},
    // An optional value is only ever taken after "=": the next word is an input.
    {"SentencesLanguageAfterASpaceIsAnInput",
     {"--sentences", "de"},
     [] {
       TConvertRequest request = Request({"de"});
       request.sentences = "en";
       return request;
     }()},
    {"SentencesInAnUnknownLanguageTag",
     {"--sentences=e"},
     TUsageError{"unknown language 'e' (a language tag such as en, de or pt-BR)"}},
    {"SentencesInALanguageWithASlash",
     {"--sentences=en/../x"},
     TUsageError{"unknown language 'en/../x' (a language tag such as en, de or pt-BR)"}},
    {"TwoInputsWithoutInPlace",
     {"a.txt", "b.txt"},
     TUsageError{"more than one input; use --in-place to convert several files"}},
    {"InPlaceWithoutFiles", {"-i"}, TUsageError{"--in-place needs at least one file"}},
    {"InPlaceWithOutput",
     {"-i", "-o", "out.txt", "a.txt"},
     TUsageError{"--in-place and --output exclude each other"}},
    {"InPlaceOfStandardInput",
     {"-i", "a.txt", "-"},
     TUsageError{"--in-place cannot convert standard input"}},
};

// The instances below run as Cases/ParseCommandLineTest. The plain TEST at the end forms a suite
// without that prefix, so the two do not clash although they have different fixtures.
class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

// The names people use for the styles, in any letter case.
struct StyleNameCase {
  // Serves both as the value given to -s and as the name of the test instance.
  const char* name;
  TLineEndStyle want;
};

void PrintTo(const StyleNameCase& c, std::ostream* out) { *out << c.name; }

// Names that differ only in case, such as "lf" and "LF", still count as different test names.
constexpr StyleNameCase kStyleNames[] = {
    {"lf", TLineEndStyle::lesLinux},     {"unix", TLineEndStyle::lesLinux},
    {"Linux", TLineEndStyle::lesLinux},  {"LF", TLineEndStyle::lesLinux},
    {"crlf", TLineEndStyle::lesWindows}, {"CRLF", TLineEndStyle::lesWindows},
    {"dos", TLineEndStyle::lesWindows},  {"Windows", TLineEndStyle::lesWindows},
    {"cr", TLineEndStyle::lesMacOS},     {"mac", TLineEndStyle::lesMacOS},
    {"MacOS", TLineEndStyle::lesMacOS},  {"MAC", TLineEndStyle::lesMacOS},
};

class StyleNameTest : public ::testing::TestWithParam<StyleNameCase> {};

TEST_P(StyleNameTest, NamesItsStyle) {
  std::string program = "splitta-cli", option = "-s", name = GetParam().name;
  // Built like the arguments of main: writable strings and a closing null pointer that the count
  // of 3 leaves out.
  char* argv[] = {program.data(), option.data(), name.data(), nullptr};
  // Wrapping the request in TCommandLine gives both sides of the comparison the same type.
  EXPECT_EQ(TCommandLine(Request({}, GetParam().want)), ParseCommandLine(3, argv));
}

INSTANTIATE_TEST_SUITE_P(Names, StyleNameTest, ::testing::ValuesIn(kStyleNames),
                         CaseName<StyleNameCase>);

TEST_P(ParseCommandLineTest, Reads) {
  // Option parsing starts at index 1, so without a program name the first argument of the case
  // would be skipped.
  std::vector<std::string> words = {"splitta-cli"};
  words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // the loop must go by reference; a later insertion could move the strings and leave the pointers
  // dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The count comes from words, since argv also holds the null pointer: for {"in.txt"} it is 2,
  // while argv has 3 entries.
  EXPECT_EQ(GetParam().want, ParseCommandLine(static_cast<int>(words.size()), argv.data()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, ::testing::ValuesIn(kParseCases),
                         CaseName<ParseCase>);

// getopt_long keeps its state in globals; a second parse must not start where the first ended.
TEST(ParseCommandLineTest, ParsesAfreshEachTime) {
  std::string program = "splitta-cli", in_place = "-i", a = "a.txt", b = "b.txt";
  char* first[] = {program.data(), in_place.data(), a.data(), nullptr};
  // The first parse stops at index 2, the place of a.txt. A second one going on from there would
  // already be past b.txt, which is at index 1, and would report no input.
  char* second[] = {program.data(), b.data(), nullptr};
  ASSERT_EQ(TCommandLine(InPlace({"a.txt"})), ParseCommandLine(3, first));
  EXPECT_EQ(TCommandLine(Request({"b.txt"})), ParseCommandLine(2, second));
}

}  // namespace
}  // namespace splitta::cli
