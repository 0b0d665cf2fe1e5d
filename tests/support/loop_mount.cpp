// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loop_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace splitta::testing {
namespace {

// Runs a system tool with its output discarded; whether it ran and succeeded.
bool RunQuietly(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TExt2LoopMount::TExt2LoopMount(const std::string& directory, std::size_t size_bytes)
    : directory_(directory), image_(directory + ".img") {
  if (::geteuid() != 0) {
    why_ = "mounting a loop device needs root";
    return;
  }
  if (::mkdir(directory.c_str(), 0755) != 0) {
    why_ = "cannot create " + directory + ": " + std::strerror(errno);
    return;
  }
  const int image = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool sized = image >= 0 && ::ftruncate(image, static_cast<off_t>(size_bytes)) == 0;
  if (image >= 0) ::close(image);
  if (!sized) {
    why_ = "cannot make the image " + image_ + ": " + std::strerror(errno);
    return;
  }
  if (!RunQuietly({"mke2fs", "-q", "-F", "-t", "ext2", "-I", "128", image_})) {
    why_ = "mke2fs cannot make an ext2 image with 128-byte inodes";
    return;
  }
  if (!RunQuietly({"mount", "-o", "loop", image_, directory})) {
    why_ = "cannot mount the image through a loop device";
    return;
  }
  mounted_ = true;
}

TExt2LoopMount::~TExt2LoopMount() {
  // Detached, so that a file a test still holds open does not keep the mount; the loop device
  // goes with its last user.
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  ::unlink(image_.c_str());
}

}  // namespace splitta::testing
