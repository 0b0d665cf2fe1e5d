// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "cli/file_conversion.h"
#include "cli/file_failure.h"
#include "cli/options.h"
#include "conversion/kernel.h"
#include "conversion/version_text.h"
#include "files/replacement_batch.h"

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
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgram, std::strerror(errno));
  return 1;
}

int ReportUsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, message.c_str(), kProgram);
  return 2;
}

// A standard stream the program was started without gets a stand-in that fails every read and
// write with EBADF, so that no file the program opens takes its number and is read or written
// as that stream.
void StandInForClosedStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int stand_in = ::open("/", O_PATH | O_CLOEXEC);
    if (stand_in >= 0 && stand_in != fd) {
      ::dup2(stand_in, fd);
      ::close(stand_in);
    }
  }
}

void Say(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// Standard error, when it is a terminal that can redraw a line in place.
std::FILE* ProgressTerminal() {
  const char* const terminal = std::getenv("TERM");
  if (::isatty(STDERR_FILENO) != 1 || terminal == nullptr || *terminal == '\0' ||
      std::strcmp(terminal, "dumb") == 0) {
    return nullptr;
  }
  return stderr;
}

int Convert(const TConvertRequest& request) {
  // Waiting for a text typed on a terminal is never what was meant.
  if (!request.in_place && request.inputs.empty() && ::isatty(STDIN_FILENO) == 1) {
    std::fputs(UsageText(kProgram).c_str(), stderr);
    return 2;
  }
  TConversionSettings settings;
  settings.style = request.style;
  settings.progress_terminal = ProgressTerminal();
  settings.keep_date = request.keep_date;
  settings.force = request.force;
  settings.sentences = request.sentences;
  settings.warn = Say;
  const auto reported = [](const auto& conversion) {
    try {
      conversion();
      return true;
    } catch (const TFileFailure& failure) {
      Say(failure.what());
      return false;
    }
  };

  if (!request.in_place) {
    const std::string input = request.inputs.empty() ? "-" : request.inputs.front();
    return reported([&] { ConvertFile(input, request.output, settings); }) ? 0 : 1;
  }
  files::TReplacementBatch batch([](const std::string& label, const files::TFileError& error) {
    Say(FailureMessage("cannot write", label, error));
  });
  const auto convert_in_place = [&](const std::string& file) {
    batch.Add(OutputLabel(file), ConvertFileInPlace(file, settings, batch));
  };
  bool all_converted = true;
  for (const std::string& file : request.inputs) {
    if (!reported([&] { convert_in_place(file); })) all_converted = false;
  }
  return batch.Publish() && all_converted ? 0 : 1;
}

}  // namespace

std::string VersionText(std::string_view kernel) {
  return conversion::VersionText(kProgram, kernel);
}

int RunProgram(int argc, char* argv[]) {
  StandInForClosedStreams();
  // A kernel asked for that cannot run is refused before anything else happens.
  std::string kernel_problem;
  if (conversion::KernelFromEnvironment(kernel_problem) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", kProgram, kernel_problem.c_str());
    return 2;
  }
  // A write past a file size limit then fails with a message instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
  return std::visit(
      TOverloaded{
          [](const TConvertRequest& request) { return Convert(request); },
          [](const THelpRequest&) { return PrintToStandardOutput(UsageText(kProgram)); },
          [](const TVersionRequest&) {
            return PrintToStandardOutput(VersionText(conversion::ActiveKernel().name));
          },
          [](const TUsageError& error) { return ReportUsageError(error.message); },
      },
      ParseCommandLine(argc, argv));
}

}  // namespace splitta::cli
