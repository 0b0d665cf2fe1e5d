// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "tests/support/child_process.h"
#include "tests/support/no_change_watch.h"

namespace splitta::testing {
namespace {

using files::TFileDescriptor;
using namespace std::chrono_literals;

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

// Writes as much of `bytes` as the program takes, then closes `fd` unless told to keep it
// open. SIGPIPE is blocked in this thread alone, so that a program that ends without reading
// everything only makes the write fail.
// Writes all of `bytes` to `fd`; false when the reader has gone.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void Feed(TFileDescriptor* fd_holder, std::string bytes, const TCliSetup* setup) {
  const int fd = fd_holder->Get();
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  const std::string_view all = bytes;
  const std::size_t prefix = std::min(setup->input_prefix, all.size());
  if (WriteAll(fd, all.substr(0, prefix))) {
    if (setup->after_input_prefix) setup->after_input_prefix();
    WriteAll(fd, all.substr(prefix));
  }
  if (!setup->input_stays_open) fd_holder->Close();
}

// The test's environment with `changes` made ("NAME=value" sets, "NAME" removes).
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const std::string& change) { return name_of(change) == name; })) {
      entries.emplace_back(*entry);
    }
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) entries.push_back(change);
  }
  return entries;
}

// A copy of the program that an unprivileged user can run: the build tree may lie below a
// directory that only its owner may enter (a checkout in a private temporary directory). Made
// once, in a directory open to everyone, and removed when the tests end.
class TProgramForEveryone {
 public:
  TProgramForEveryone() {
    char directory[] = "/tmp/splitta-cli-XXXXXX";
    if (::mkdtemp(directory) == nullptr || ::chmod(directory, 0755) != 0) {
      throw std::runtime_error("cannot make a directory for a copy of the program");
    }
    directory_ = directory;
    path_ = directory_ / "splitta-cli";
    std::filesystem::copy_file(SPLITTA_CLI_PATH, path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~TProgramForEveryone() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  TProgramForEveryone(const TProgramForEveryone&) = delete;
  TProgramForEveryone& operator=(const TProgramForEveryone&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path directory_;
  std::filesystem::path path_;
};

// The program's command line: the words of the emulator that runs it in a cross build, the
// program (a copy of it anyone may run for `for_everyone`), and `arguments`.
std::vector<std::string> CommandLine(const std::vector<std::string>& arguments, bool for_everyone) {
  std::vector<std::string> words;
#if defined(SPLITTA_CLI_LAUNCHER)
  const std::string_view launcher = SPLITTA_CLI_LAUNCHER;
  for (std::size_t at = 0; at < launcher.size();) {
    const std::size_t blank = std::min(launcher.find(' ', at), launcher.size());
    if (blank > at) words.emplace_back(launcher.substr(at, blank - at));
    at = blank + 1;
  }
#endif
  if (for_everyone) {
    static const TProgramForEveryone copy;
    words.emplace_back(copy.Path());
  } else {
    words.emplace_back(SPLITTA_CLI_PATH);
  }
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
  if (setup.close_input) ::close(STDIN_FILENO);
  if (setup.close_output) ::close(STDOUT_FILENO);
  // Signals as a shell's foreground job has them, whatever the test runner was started with.
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) {
    ::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.ignore_pipe_signal) ::signal(SIGPIPE, SIG_IGN);
  if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) {
    ::_exit(126);
  }
  if (setup.ignore_file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
  if (setup.without_change_watches && !GiveUpChangeWatches()) ::_exit(126);
  if (setup.drop_to_nobody &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0)) {
    ::_exit(126);
  }
  for (const auto& [resource, value] : setup.limits) {
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) ::_exit(126);
  }
  ::alarm(kAlarmSeconds);
  ::execve(command_line[0], command_line, environment);
  ::_exit(127);
}

}  // namespace

TCliProcess::TCliProcess(const std::vector<std::string>& arguments, const TCliSetup& setup)
    : setup_(setup) {
  if (setup.input_is_terminal || setup.error_is_terminal) {
    terminal_.emplace();
    terminal_->master = TFileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal_->master || ::grantpt(terminal_->master.Get()) != 0 ||
        ::unlockpt(terminal_->master.Get()) != 0) {
      throw std::runtime_error("cannot open a pseudo-terminal");
    }
    terminal_->slave =
        TFileDescriptor(::open(::ptsname(terminal_->master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal_->slave) throw std::runtime_error("cannot open the pseudo-terminal's other side");
  }

  TFileDescriptor input;
  if (setup.piped_input) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    input = TFileDescriptor(fds[0]);
    piped_input_ = TFileDescriptor(fds[1]);
  } else if (!setup.input_is_terminal) {
    input = TFileDescriptor(::open(setup.standard_input.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input) throw std::runtime_error("cannot open " + setup.standard_input);
  }
  if (setup.output_to_closed_pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    ::close(fds[0]);
    output_ = TFileDescriptor(fds[1]);
  } else if (setup.standard_output.empty()) {
    output_ = Capture("output");
  } else {
    const int mode = setup.read_write_output ? O_RDWR
                     : setup.append_output   ? O_WRONLY | O_APPEND
                                             : O_WRONLY | O_TRUNC;
    output_ =
        TFileDescriptor(::open(setup.standard_output.c_str(), O_CREAT | O_CLOEXEC | mode, 0644));
    if (!output_) throw std::runtime_error("cannot open " + setup.standard_output);
  }
  error_ = Capture("error");
  std::vector<std::string> command_line = CommandLine(arguments, setup.drop_to_nobody);
  const std::vector<char*> command_line_pointers = Pointers(command_line);
  std::vector<std::string> environment = Environment(setup.environment);
  const std::vector<char*> environment_pointers = Pointers(environment);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    StartCli(command_line_pointers.data(), environment_pointers.data(), setup,
             setup.input_is_terminal ? terminal_->slave.Get() : input.Get(), output_.Get(),
             setup.error_is_terminal ? terminal_->slave.Get() : error_.Get());
  }
  if (setup.piped_input) {
    feeder_ = std::thread(Feed, &piped_input_, *setup.piped_input, &setup_);
  }
}

TCliProcess::~TCliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (feeder_.joinable()) feeder_.join();
}

TCliRun TCliProcess::Wait(std::chrono::milliseconds deadline) {
  TCliRun run;
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(pid_, &status, deadline == deadline.zero() ? 0 : WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (ended == 0 && std::chrono::steady_clock::now() > give_up) {
      ::kill(pid_, SIGKILL);
      run.timed_out = true;
      deadline = deadline.zero();
    } else if (ended == 0) {
      std::this_thread::sleep_for(10ms);
    }
  }
  pid_ = -1;
  if (feeder_.joinable()) feeder_.join();
  piped_input_.Close();

  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  if (setup_.standard_output.empty() && !setup_.output_to_closed_pipe) {
    run.output = ReadAll(output_.Get(), true);
  }
  if (setup_.error_is_terminal) {
    // With every copy of the other side closed, the master gives what is left, then EIO.
    terminal_->slave.Close();
    run.error = ReadAll(terminal_->master.Get(), false);
  } else {
    run.error = ReadAll(error_.Get(), true);
  }
  return run;
}

TCliRun RunCli(const std::vector<std::string>& arguments, const TCliSetup& setup) {
  return TCliProcess(arguments, setup).Wait();
}

}  // namespace splitta::testing
