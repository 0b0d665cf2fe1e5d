// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "files/file_error.h"

namespace splitta::files {
namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kClaimMode = 0600;  // an empty file that the new one replaces at once

// A hidden name that is unlikely to exist yet; O_EXCL and link's EEXIST settle the rest.
std::string TemporaryName() {
  static std::uint64_t counter = 0;
  std::uint64_t mix =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 40) ^ ++counter;
  // splitmix64 finaliser, so that neighbouring inputs give unrelated names.
  mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9ULL;
  mix = (mix ^ (mix >> 27)) * 0x94d049bb133111ebULL;
  mix ^= mix >> 31;
  char name[32];
  std::snprintf(name, sizeof name, ".splitta-%012llx",
                static_cast<unsigned long long>(mix & 0xffffffffffffULL));
  return name;
}

// Whether an O_TMPFILE open failed because the file system or kernel cannot make nameless files.
bool LacksUnnamedFiles(int errno_value) {
  return errno_value == EOPNOTSUPP || errno_value == EISDIR || errno_value == EINVAL;
}

// Whether a link failed because the file system has no links (FAT through FUSE).
bool LacksLinks(int errno_value) {
  return errno_value == EPERM || errno_value == EOPNOTSUPP || errno_value == ENOSYS;
}

// How a state is named in the message that refuses a call made in it.
const char* NameOf(TTemporaryFile::TState state) {
  switch (state) {
    case TTemporaryFile::TState::kNone:
      return "not made";
    case TTemporaryFile::TState::kOpen:
      return "open";
    case TTemporaryFile::TState::kPublished:
      return "published";
    case TTemporaryFile::TState::kFailed:
      return "failed";
  }
  return "unknown";
}

}  // namespace

TTemporaryFile::~TTemporaryFile() {
  if (!name_.empty()) ::unlinkat(directory_fd_, name_.c_str(), 0);
}

void TTemporaryFile::Expect(TState from, const char* call) const {
  if (state_ != from) {
    throw std::logic_error(std::string("TTemporaryFile::") + call + " called on a file that is " +
                           NameOf(state_) + ", not " + NameOf(from));
  }
}

template <typename TBody>
void TTemporaryFile::Step(TState from, const char* call, TBody body) {
  Expect(from, call);
  try {
    body();
  } catch (...) {
    state_ = TState::kFailed;
    throw;
  }
}

void TTemporaryFile::Create(int directory_fd, mode_t mode) {
  // A failure makes nothing, and leaves the object as it was.
  Expect(TState::kNone, "Create");
  Make(directory_fd, mode);
  state_ = TState::kOpen;
}

void TTemporaryFile::Make(int directory_fd, mode_t mode) {
  directory_fd_ = directory_fd;
  file_ = TFileDescriptor(OpenAtRepeating(directory_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  if (file_) return;
  if (!LacksUnnamedFiles(errno)) ThrowSystemError(TFileStep::kOpen, errno);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TemporaryName();
    // Listed before it exists, so that no signal finds it unlisted.
    removal_.emplace(directory_fd, name);
    file_ = TFileDescriptor(
        OpenAtRepeating(directory_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file_) {
      name_ = std::move(name);
      return;
    }
    const int error = errno;
    removal_.reset();
    if (error != EEXIST) ThrowSystemError(TFileStep::kOpen, error);
  }
  ThrowSystemError(TFileStep::kOpen, EEXIST);
}

int TTemporaryFile::LinkUnnamed(const std::string& name) const {
  if (::linkat(file_.Get(), "", directory_fd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return errno;
  // Linking a descriptor directly needs a privilege on older kernels; its entry in /proc does not.
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file_.Get());
  if (::linkat(AT_FDCWD, proc_path, directory_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

void TTemporaryFile::NameTemporarily() {
  Step(TState::kOpen, "NameTemporarily", [&] {
    // A nameless file cannot take the place of an existing name in one step: it is linked
    // under a temporary name first, which the rename then moves over the target.
    for (int attempt = 0; name_.empty(); ++attempt) {
      if (attempt == kNameAttempts) ThrowSystemError(TFileStep::kWrite, EEXIST);
      std::string temporary = TemporaryName();
      // Listed before it exists, so that no signal finds it unlisted.
      removal_.emplace(directory_fd_, temporary);
      const int error = LinkUnnamed(temporary);
      if (error == 0) {
        name_ = std::move(temporary);
      } else {
        removal_.reset();
        if (error != EEXIST) ThrowSystemError(TFileStep::kWrite, error);
      }
    }
  });
}

void TTemporaryFile::Publish(const std::string& name) {
  Step(TState::kOpen, "Publish", [&] {
    NameTemporarily();
    if (::renameat(directory_fd_, name_.c_str(), directory_fd_, name.c_str()) != 0) {
      ThrowSystemError(TFileStep::kWrite, errno);
    }
    name_.clear();
    removal_.reset();
    state_ = TState::kPublished;
  });
}

void TTemporaryFile::PublishAsNew(const std::string& name) {
  Step(TState::kOpen, "PublishAsNew", [&] {
    if (const int error = name_.empty() ? LinkUnnamed(name) : RenameNotReplacing(name);
        error != 0) {
      // A file made under the name meanwhile is another program's, and stays.
      if (error == EEXIST) ThrowProblem(TFileStep::kWrite, TFileProblem::kChangedMeanwhile);
      ThrowSystemError(TFileStep::kWrite, error);
    }
    name_.clear();
    removal_.reset();
    state_ = TState::kPublished;
  });
}

int TTemporaryFile::RenameNotReplacing(const std::string& name) const {
  if (::renameat2(directory_fd_, name_.c_str(), directory_fd_, name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a second link, which never replaces
  // either, then the temporary name goes.
  if (::linkat(directory_fd_, name_.c_str(), directory_fd_, name.c_str(), 0) == 0) {
    ::unlinkat(directory_fd_, name_.c_str(), 0);
    return 0;
  }
  if (!LacksLinks(errno)) return errno;
  return RenameOverClaim(name);
}

int TTemporaryFile::RenameOverClaim(const std::string& name) const {
  // Signals wait from the claim to the rename, so that the claim never stays behind.
  const THeldBackTermination held;
  TFileDescriptor claim(OpenAtRepeating(directory_fd_, name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kClaimMode));
  if (!claim) return errno;
  // Closed before it is renamed over: FUSE would keep a file replaced while open under a name
  // of its own.
  claim.Close();
  if (::renameat(directory_fd_, name_.c_str(), directory_fd_, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(directory_fd_, name.c_str(), 0);
    return error;
  }
  return 0;
}

void TTemporaryFile::Unname() {
  Expect(TState::kOpen, "Unname");
  if (name_.empty()) return;
  ::unlinkat(directory_fd_, name_.c_str(), 0);
  name_.clear();
  removal_.reset();
}

}  // namespace splitta::files
