// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace splitta::testing {
namespace {

// Gives a test a private directory and byte-level file helpers. The constructor creates the
// directory; the destructor walks it twice, first to restore directory permissions and then to
// delete. Failures in setup and in the helpers become exceptions that carry the text of errno,
// while removal ignores errors so that the destructor does not throw.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Tests take permissions away; give them back so that everything can be removed.
int OpenUp(const char* path, const struct stat*, int type, FTW*) {
  // Only directories matter, since removing an entry depends on the permissions of the directory
  // that holds it. FTW_DNR is a directory that could not be read.
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, 0700);
  return 0;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

int Remove(const char* path, const struct stat*, int type, FTW*) {
  // FTW_DEPTH reports a directory as FTW_DP after its contents, when rmdir can succeed. Returning
  // 0 keeps the walk going past an entry that could not be removed.
  if (type == FTW_DP) {
    ::rmdir(path);
  } else {
    ::unlink(path);
  }
  return 0;
}

}  // namespace

TScratchDir::TScratchDir() {
  // mkdtemp fills in the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/splitta-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("cannot create", pattern);
  path_ = pattern;
  // mkdtemp creates the directory with mode 0700, and chmod is not subject to the umask.
  if (::chmod(path_.c_str(), 0755) != 0) Fail("cannot chmod", path_);
}

TScratchDir::~TScratchDir() {
  ::nftw(path_.c_str(), OpenUp, 16, FTW_PHYS);
  ::nftw(path_.c_str(), Remove, 16, FTW_PHYS | FTW_DEPTH);
}

std::string TScratchDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", path);
  // A write may take only part of the bytes, so the rest is offered again. Empty input skips the
  // loop and leaves an empty file.
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put <= 0) {
      ::close(fd);
      Fail("cannot write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ::close(fd);
}

std::string ReadFileBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      ::close(fd);
      Fail("cannot read", path);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
  if (!directory) Fail("cannot list", path);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory.get())) {
    // Copied because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace splitta::testing
