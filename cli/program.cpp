#include "cli/program.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <variant>

#include "cli/file_conversion.h"
#include "cli/file_failure.h"
#include "cli/options.h"
#include "conversion/kernel.h"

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
  const auto convert_one = [&](const std::string& input, const std::string& output) {
    try {
      ConvertFile(input, output, request.style, progress_terminal);
      return true;
    } catch (const TFileFailure& failure) {
      std::fprintf(stderr, "%s: %s\n", kProgram, failure.what());
      return false;
    }
  };

  if (!request.in_place) {
    const std::string input = request.inputs.empty() ? "-" : request.inputs.front();
    return convert_one(input, request.output) ? 0 : 1;
  }
  bool all_converted = true;
  for (const std::string& file : request.inputs) {
    all_converted = convert_one(file, file) && all_converted;
  }
  return all_converted ? 0 : 1;
}

}  // namespace

const char* VersionText() { return SPLITTA_VERSION; }

int RunProgram(int argc, char* argv[]) {
  // A kernel asked for that cannot run is refused before anything else happens.
  std::string kernel_problem;
  if (conversion::KernelFromEnvironment(kernel_problem) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgram, kernel_problem.c_str());
    return 2;
  }
  return std::visit(
      TOverloaded{
          [](const TConvertRequest& request) { return Convert(request); },
          [](const THelpRequest&) { return PrintToStandardOutput(UsageText(kProgram)); },
          [](const TVersionRequest&) {
            return PrintToStandardOutput(
                std::string(kProgram) + " " + VersionText() +
                "\nkernel: " + std::string(conversion::ActiveKernel().name) + "\n");
          },
          [](const TUsageError& error) { return ReportUsageError(error.message); },
      },
      ParseCommandLine(argc, argv));
}

}  // namespace splitta::cli
