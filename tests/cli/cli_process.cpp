#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "conversion/file_descriptor.h"

namespace splitta::testing {
namespace {

using conversion::TFileDescriptor;

// A program that waits for input it will never get is ended by this alarm, which survives exec.
constexpr unsigned kAlarmSeconds = 60;

TFileDescriptor Capture(const char* name) {
  TFileDescriptor fd(::memfd_create(name, MFD_CLOEXEC));
  if (!fd) throw std::runtime_error("memfd_create failed");
  return fd;
}

std::string ReadAll(int fd, bool from_start) {
  std::string bytes;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got =
        from_start ? ::pread(fd, buffer, sizeof buffer, offset) : ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A terminal's master side reports EIO once its other side is closed and drained.
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

struct TTerminal {
  TFileDescriptor master;
  TFileDescriptor slave;
};

TTerminal OpenTerminal() {
  TTerminal terminal;
  terminal.master = TFileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal.master || ::grantpt(terminal.master.Get()) != 0 ||
      ::unlockpt(terminal.master.Get()) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  terminal.slave =
      TFileDescriptor(::open(::ptsname(terminal.master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal.slave) throw std::runtime_error("cannot open the pseudo-terminal's other side");
  return terminal;
}

// The test's environment with the setup's variables put over it, as "NAME=value" entries.
std::vector<std::string> ChildEnvironment(const TCliSetup& setup) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(setup.environment.begin(), setup.environment.end(),
                                      [&](const auto& variable) { return variable.first == name; });
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : setup.environment) entries.push_back(name + "=" + value);
  return entries;
}

// The program's command line: the words of the emulator that runs it in a cross build, the
// program, and `arguments`.
std::vector<std::string> CommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
#if defined(SPLITTA_CLI_LAUNCHER)
  const std::string_view launcher = SPLITTA_CLI_LAUNCHER;
  for (std::size_t at = 0; at < launcher.size();) {
    const std::size_t blank = std::min(launcher.find(' ', at), launcher.size());
    if (blank > at) words.emplace_back(launcher.substr(at, blank - at));
    at = blank + 1;
  }
#endif
  words.emplace_back(SPLITTA_CLI_PATH);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// A null-terminated array of pointers to `words`, for exec.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void StartCli(char* const* command_line, char* const* environment,
                           const TCliSetup& setup, int input, int output, int error) {
  if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
      ::dup2(error, STDERR_FILENO) < 0) {
    ::_exit(126);
  }
  if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) {
    ::_exit(126);
  }
  if (setup.ignore_file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
  for (const auto& [resource, value] : setup.limits) {
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) ::_exit(126);
  }
  ::alarm(kAlarmSeconds);
  ::execve(command_line[0], command_line, environment);
  ::_exit(127);
}

}  // namespace

TCliRun RunCli(const std::vector<std::string>& arguments, const TCliSetup& setup) {
  std::optional<TTerminal> terminal;
  if (setup.input_is_terminal || setup.error_is_terminal) terminal = OpenTerminal();

  TFileDescriptor input;
  if (!setup.input_is_terminal) {
    input = TFileDescriptor(::open(setup.standard_input.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input) throw std::runtime_error("cannot open " + setup.standard_input);
  }
  TFileDescriptor output;
  if (setup.standard_output.empty()) {
    output = Capture("output");
  } else {
    const int mode = setup.append_output ? O_APPEND : O_TRUNC;
    output = TFileDescriptor(
        ::open(setup.standard_output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0644));
    if (!output) throw std::runtime_error("cannot open " + setup.standard_output);
  }
  const TFileDescriptor error = Capture("error");
  std::vector<std::string> command_line = CommandLine(arguments);
  const std::vector<char*> command_line_pointers = Pointers(command_line);
  std::vector<std::string> environment = ChildEnvironment(setup);
  const std::vector<char*> environment_pointers = Pointers(environment);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    StartCli(command_line_pointers.data(), environment_pointers.data(), setup,
             setup.input_is_terminal ? terminal->slave.Get() : input.Get(), output.Get(),
             setup.error_is_terminal ? terminal->slave.Get() : error.Get());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  TCliRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  if (setup.standard_output.empty()) run.output = ReadAll(output.Get(), true);
  if (setup.error_is_terminal) {
    // With every copy of the other side closed, the master gives what is left, then EIO.
    terminal->slave.Close();
    run.error = ReadAll(terminal->master.Get(), false);
  } else {
    run.error = ReadAll(error.Get(), true);
  }
  return run;
}

}  // namespace splitta::testing
