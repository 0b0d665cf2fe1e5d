// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace splitta::testing {
namespace {

// The first byte of a report says how the body ended.
constexpr char kReturned = 'R';
constexpr char kFailed = 'F';

// A short write goes on with the rest and an interrupted one is retried; any other failure ends
// the report where it stands.
void WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Returns "" on success, else the reason, which RunChild reports in place of running the body.
std::string ApplySetup(const TChildSetup& setup) {
  if (setup.before) setup.before();
  if (setup.ignore_file_size_signal && ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    return "cannot ignore SIGXFSZ";
  }
  if (setup.drop_to_nobody) {
    // The order matters: once setuid has given up root, the kernel would refuse to change the
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0) {
      return std::string("cannot become nobody: ") + std::strerror(errno);
    }
  }
  // Limits come last, so they don't hamper the steps above. After a drop to nobody, a value above
  // the current hard limit is refused.
  for (const auto& [resource, value] : setup.limits) {
    const rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) {
      return std::string("cannot set a limit: ") + std::strerror(errno);
    }
  }
  return {};
}

// Turns each way the body can end into one tagged report: its result after kReturned, an exception
// or failed setup after kFailed.
[[noreturn]] void RunChild(int report_fd, const std::function<std::string()>& body,
                           const TChildSetup& setup) {
  std::string report;
  if (std::string failure = ApplySetup(setup); !failure.empty()) {
    report = kFailed + failure;
  } else {
    try {
      report = kReturned + body();
    } catch (const std::exception& error) {
      report = kFailed + std::string("exception: ") + error.what();
    } catch (...) {
      report = kFailed + std::string("unknown exception");
    }
  }
  WriteWhole(report_fd, report);
  ::_exit(0);
}

}  // namespace

// The child writes its report to the pipe and exits; the parent collects it up to the end of the
// file, reaps the child, and then judges the exit status before the report.
TChildOutcome RunInChild(const std::function<std::string()>& body, const TChildSetup& setup) {
  int pipe_fds[2];
  // Close-on-exec keeps a program started by the body from holding the write end open, which would
  // delay the end of file that the parent waits for.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // Does not return, so the child never reaches the parent's code below.
    RunChild(pipe_fds[1], body, setup);
  }
  ::close(pipe_fds[1]);
  // Read before waitpid: a report larger than the pipe's capacity would block the child in write
  // while the parent waited for its exit.
  std::string report;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  TChildOutcome outcome;
  // A signal outranks whatever was read, as the report may be cut short.
  if (WIFSIGNALED(status)) {
    outcome.report = "child killed by signal " + std::to_string(WTERMSIG(status));
  } else if (report.empty()) {
    outcome.report = "child reported nothing";
  } else {
    // The tag is split off here: "Rok" becomes returned with "ok". A body that returns "" still
    // sends "R", so it differs from a child that sent nothing.
    outcome.returned = report.front() == kReturned;
    outcome.report = report.substr(1);
  }
  return outcome;
}

// `arguments` must start with the path of the program, as execv does not search PATH. Returns once
// exec has succeeded or failed, not once the program is ready.
TRunningProgram::TRunningProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from `arguments`, which outlives the exec; execv does not modify the
  // strings.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The pipe closes by itself when exec succeeds, so the parent knows the program runs.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(pipe_fds[0]);
    ::execv(argv[0], argv.data());
    WriteWhole(pipe_fds[1], "exec failed");
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char byte = 0;
  ssize_t got;
  do {
    got = ::read(pipe_fds[0], &byte, 1);
  } while (got < 0 && errno == EINTR);
  ::close(pipe_fds[0]);
  // Zero is the end of file that a successful exec causes; a byte means that exec failed. The
  // child is reaped here because the destructor does not run when a constructor throws.
  if (got != 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw std::runtime_error("cannot start " + arguments.front());
  }
}

TRunningProgram::~TRunningProgram() {
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait ends; it also leaves no zombie.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace splitta::testing
