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

// Makes `directory` and the image file `image` of `size_bytes` with the file system that
// `make_file_system` (a command, the image appended) makes; returns why not, or "".
std::string MakeImage(const std::string& directory, const std::string& image,
                      std::size_t size_bytes, std::vector<std::string> make_file_system) {
  if (::geteuid() != 0) return "mounting an image needs root";
  if (::mkdir(directory.c_str(), 0755) != 0) {
    return "cannot create " + directory + ": " + std::strerror(errno);
  }
  const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size_bytes)) == 0;
  if (fd >= 0) ::close(fd);
  if (!sized) return "cannot make the image " + image + ": " + std::strerror(errno);
  make_file_system.push_back(image);
  if (!RunQuietly(make_file_system)) return make_file_system.front() + " cannot make the image";
  return std::string();
}

}  // namespace

TExt2LoopMount::TExt2LoopMount(const std::string& directory, std::size_t size_bytes)
    : directory_(directory), image_(directory + ".img") {
  why_ =
      MakeImage(directory, image_, size_bytes, {"mke2fs", "-q", "-F", "-t", "ext2", "-I", "128"});
  if (!why_.empty()) return;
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

TFuse2fsMount::TFuse2fsMount(const std::string& directory, std::size_t size_bytes)
    : directory_(directory), image_(directory + ".img") {
  why_ = MakeImage(directory, image_, size_bytes, {"mke2fs", "-q", "-F", "-t", "ext4"});
  if (!why_.empty()) return;
  // fuse2fs goes to the background once the file system is mounted.
  if (!RunQuietly({"fuse2fs", image_, directory})) {
    why_ = "cannot mount the image with fuse2fs (is it installed, and /dev/fuse there?)";
    return;
  }
  mounted_ = true;
}

TFuse2fsMount::~TFuse2fsMount() {
  // The daemon ends once the file system is no longer mounted.
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  ::unlink(image_.c_str());
}

TFusefatMount::TFusefatMount(const std::string& directory, std::size_t size_bytes)
    : directory_(directory), image_(directory + ".img") {
  why_ = MakeImage(directory, image_, size_bytes, {"mkfs.vfat"});
  if (!why_.empty()) return;
  // Read-only unless asked for "rw+"; it goes to the background once the file system is
  // mounted.
  if (!RunQuietly({"fusefat", "-o", "rw+", image_, directory})) {
    why_ = "cannot mount the image with fusefat (is it installed, and /dev/fuse there?)";
    return;
  }
  mounted_ = true;
}

TFusefatMount::~TFusefatMount() {
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  ::unlink(image_.c_str());
}

TBindfsMount::TBindfsMount(const std::string& source, const std::string& directory)
    : directory_(directory) {
  if (::geteuid() != 0) {
    why_ = "mounting through FUSE needs root";
    return;
  }
  if (::mkdir(directory.c_str(), 0755) != 0) {
    why_ = "cannot create " + directory + ": " + std::strerror(errno);
    return;
  }
  if (!RunQuietly({"bindfs", source, directory})) {
    why_ = "cannot mount with bindfs (is it installed, and /dev/fuse there?)";
    return;
  }
  mounted_ = true;
}

TBindfsMount::~TBindfsMount() {
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
}

}  // namespace splitta::testing
