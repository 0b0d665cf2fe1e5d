// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/file_error.h"

namespace splitta::files {
namespace {

// As many links as the kernel follows on one path.
constexpr int kMostLinks = 40;

}  // namespace

TFilePlace SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // A slash at index 0 would leave the directory empty, so "/a" gives "/" and "a", while "/a/b"
  // gives "/a" and "b".
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

TFilePlace FollowLinks(const std::string& path) {
  std::string current = path;
  // The bound is inclusive so that a 41st lookup can examine what the 40th link led to; only a
  // 41st link ends in ELOOP.
  for (int links = 0; links <= kMostLinks; ++links) {
    TFilePlace place = SplitPath(current);
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) return place;
      ThrowSystemError(TFileStep::kOpen, errno);
    }
    if (!S_ISLNK(status.st_mode)) return place;
    // readlink cuts a long target short without an error, so the buffer has spare bytes and a
    // completely filled one counts as cut.
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
    const ssize_t size = ::readlink(current.c_str(), target.data(), target.size());
    if (size < 0) ThrowSystemError(TFileStep::kOpen, errno);
    // It grew meanwhile.
    if (static_cast<std::size_t>(size) >= target.size()) {
      ThrowSystemError(TFileStep::kOpen, ENAMETOOLONG);
    }
    const std::string next(target.data(), static_cast<std::size_t>(size));
    // A relative target counts from the link's own directory, not the working one: "../c" read
    // from "/a/b" becomes "/a/../c".
    current = next.starts_with('/') ? next : place.directory + "/" + next;
  }
  ThrowSystemError(TFileStep::kOpen, ELOOP);
}

}  // namespace splitta::files
