// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/virtual_display.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace splitta::testing {

namespace {

// Reads the display number that Xvfb writes to its -displayfd pipe once it accepts clients.
std::string ReadDisplayNumber(int fd) {
  // Stops at the newline, at end of file or on a read error, so a server that exits without
  // writing gives an empty string.
  std::string number;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') number.push_back(c);
  return number;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  if (const char* existing = std::getenv("DISPLAY"); existing != nullptr && *existing != '\0') {
    name_ = existing;
    return;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe for Xvfb failed");
  // Taken before the fork, so parent and child both hold the parent's id, which the destructor
  // compares with getpid().
  owner_pid_ = getpid();
  server_pid_ = fork();
  if (server_pid_ < 0) throw std::runtime_error("fork for Xvfb failed");
  if (server_pid_ == 0) {
    close(pipe_fds[0]);
    // A test executable that crashes must not leave its server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string fd_text = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent holds the write end open, a server that dies brings no end of file and the
  // read below would block for good.
  close(pipe_fds[1]);
  const std::string number = ReadDisplayNumber(pipe_fds[0]);
  close(pipe_fds[0]);
  if (number.empty())
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
  // server_pid_ is still -1 when an existing display was used, so that display is left alone.
  if (server_pid_ <= 0 || getpid() != owner_pid_) return;
  kill(server_pid_, SIGTERM);
  // Reaps the server, which would otherwise stay a zombie until this process ends.
  waitpid(server_pid_, nullptr, 0);
  unsetenv("DISPLAY");
}

}  // namespace splitta::testing
