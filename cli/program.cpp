#include "cli/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <variant>

#include "cli/file_conversion.h"
#include "cli/file_failure.h"
#include "cli/options.h"

namespace splitta::cli {
namespace {

constexpr char kProgram[] = "splitta-cli";

template <typename... TVisitors>
struct TOverloaded : TVisitors... {
  using TVisitors::operator()...;
};

// Prints on standard output and makes sure it arrived, the final flush included.
int PrintToStandardOutput(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0;
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: %s\n", kProgram, TFileFailure(OutputLabel("-"), 101).what());
  return 1;
}

int ReportUsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, message.c_str(), kProgram);
  return 2;
}

int Convert(const TConvertRequest& request) {
  // Waiting for a text typed on a terminal is never what was meant.
  if (!request.in_place && request.inputs.empty() && ::isatty(STDIN_FILENO) == 1) {
    std::fputs(UsageText(kProgram).c_str(), stderr);
    return 2;
  }
  std::FILE* const progress_terminal = ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr;
  const auto reported = [](const auto& conversion) {
    try {
      conversion();
      return true;
    } catch (const TFileFailure& failure) {
      std::fprintf(stderr, "%s: %s\n", kProgram, failure.what());
      return false;
    }
  };

  if (!request.in_place) {
    const std::string input = request.inputs.empty() ? "-" : request.inputs.front();
    return reported([&] { ConvertFile(input, request.output, request.style, progress_terminal); })
               ? 0
               : 1;
  }
  bool all_converted = true;
  for (const std::string& file : request.inputs) {
    all_converted = reported([&] { ConvertFileInPlace(file, request.style, progress_terminal); }) &&
                    all_converted;
  }
  return all_converted ? 0 : 1;
}

}  // namespace

const char* VersionText() { return SPLITTA_VERSION; }

int RunProgram(int argc, char* argv[]) {
  // A write past a file size limit then fails with a message instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
  return std::visit(
      TOverloaded{
          [](const TConvertRequest& request) { return Convert(request); },
          [](const THelpRequest&) { return PrintToStandardOutput(UsageText(kProgram)); },
          [](const TVersionRequest&) {
            return PrintToStandardOutput(std::string(kProgram) + " " + VersionText() + "\n");
          },
          [](const TUsageError& error) { return ReportUsageError(error.message); },
      },
      ParseCommandLine(argc, argv));
}

}  // namespace splitta::cli
