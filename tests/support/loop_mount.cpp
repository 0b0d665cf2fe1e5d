// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loop_mount.h"

#include <fcntl.h>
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

// How each file system is made in an image and mounted: the command that makes it (the image
// appended), the command that mounts it (the image and the directory appended), and what
// failing to mount it most likely means.
struct TImageRecipe {
  std::vector<std::string> make;
  std::vector<std::string> mount;
  const char* why_not_mounted;
};

TImageRecipe RecipeOf(TImageFileSystem kind) {
  switch (kind) {
    case TImageFileSystem::kExt2CoarseTimes:
      return {{"mke2fs", "-q", "-F", "-t", "ext2", "-I", "128"},
              {"mount", "-o", "loop"},
              "cannot mount the image through a loop device"};
    case TImageFileSystem::kFuse2fs:
      // fuse2fs goes to the background once the file system is mounted, and ends once it is
      // no longer mounted.
      return {{"mke2fs", "-q", "-F", "-t", "ext4"},
              {"fuse2fs"},
              "cannot mount the image with fuse2fs (is it installed, and /dev/fuse there?)"};
    case TImageFileSystem::kFusefat:
      // Read-only unless asked for "rw+"; it goes to the background once mounted.
      return {{"mkfs.vfat"},
              {"fusefat", "-o", "rw+"},
              "cannot mount the image with fusefat (is it installed, and /dev/fuse there?)"};
    case TImageFileSystem::kBtrfs:
      return {{"mkfs.btrfs", "-q", "-f", "--mixed"},
              {"mount", "-o", "loop"},
              "cannot mount the btrfs image through a loop device"};
  }
  return {};
}

}  // namespace

TImageMount::TImageMount(TImageFileSystem kind, const std::string& directory,
                         std::size_t size_bytes)
    : TMount(directory), image_(directory + ".img") {
  TImageRecipe recipe = RecipeOf(kind);
  why_ = MakeImage(directory, image_, size_bytes, recipe.make);
  if (!why_.empty()) return;
  recipe.mount.push_back(image_);
  recipe.mount.push_back(directory);
  if (!RunQuietly(recipe.mount)) {
    why_ = recipe.why_not_mounted;
    return;
  }
  mounted_ = true;
}

TImageMount::~TImageMount() {
  Unmount();
  ::unlink(image_.c_str());
}

TBindfsMount::TBindfsMount(const std::string& source, const std::string& directory)
    : TMount(directory) {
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

}  // namespace splitta::testing
