// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/change_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "files/block_io.h"
#include "files/file_state.h"
#include "files/file_system.h"
#include "files/system_calls.h"

namespace splitta::files {

namespace {

constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t kNameEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;

std::uint32_t EmptySum() { return static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0)); }

std::uint32_t Sum(std::uint32_t sum, std::string_view block) {
  return static_cast<std::uint32_t>(
      ::crc32_z(sum, reinterpret_cast<const unsigned char*>(block.data()), block.size()));
}

std::string ProcPath(int fd) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return path;
}

}  // namespace

// The program's one inotify instance, the watches on it and who asked for each. A file or
// directory watched for several files has one watch, counted.
class TWatchRegistry {
 public:
  // Never destroyed: watches held by objects of static duration outlive any function-local
  // static, and still leave it at exit.
  static TWatchRegistry& Instance() {
    static TWatchRegistry* const registry = new TWatchRegistry;
    return *registry;
  }

  // Adds a watch on what `fd` is open on; -1 when it cannot be had.
  int Add(int fd, std::uint32_t events) {
    const std::lock_guard lock(mutex_);
    if (!inotify_) return -1;
    // Through /proc the watch lands on the open file itself, not on whatever its name leads to
    // by now.
    const int watch =
        ::inotify_add_watch(inotify_.Get(), ProcPath(fd).c_str(), events | IN_MASK_ADD);
    if (watch >= 0) ++uses_[watch];
    return watch;
  }

  void Remove(int watch) {
    const std::lock_guard lock(mutex_);
    if (watch < 0) return;
    if (const auto use = uses_.find(watch); use != uses_.end() && --use->second == 0) {
      uses_.erase(use);
      ::inotify_rm_watch(inotify_.Get(), watch);
    }
  }

  void Enter(TChangeWatch* watch) {
    const std::lock_guard lock(mutex_);
    watchers_.push_back(watch);
  }

  void Leave(TChangeWatch* watch) {
    const std::lock_guard lock(mutex_);
    watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), watch), watchers_.end());
  }

  // Reads every event waiting and marks the watches they concern as changed.
  void Drain() {
    const std::lock_guard lock(mutex_);
    if (!inotify_) return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ReadAvailable(inotify_.Get(), buffer, sizeof buffer);
      if (got <= 0) return;
      for (ssize_t offset = 0; offset < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + offset, sizeof event);
        const char* const name = buffer + offset + sizeof event;
        Dispatch(event, event.len > 0 ? name : "");
        offset += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

 private:
  TWatchRegistry() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

  void Dispatch(const inotify_event& event, const char* name) {
    // Events were lost, most likely of other files in a busy directory: a lost event is not a
    // change. What the watches saw before still counts; for the rest each file is judged by its
    // state alone, as where no watch can be had.
    if ((event.mask & IN_Q_OVERFLOW) != 0) return;
    for (TChangeWatch* const watch : watchers_) {
      if (event.wd == watch->file_watch_) {
        watch->changed_ = true;
        if ((event.mask & kGone) != 0) watch->file_gone_ = true;
      } else if (event.wd == watch->directory_watch_) {
        if ((event.mask & kNameEvents) != 0 && watch->name_ == name) watch->changed_ = true;
        if ((event.mask & kGone) != 0) watch->directory_gone_ = true;
      }
    }
  }

  std::mutex mutex_;
  TFileDescriptor inotify_;
  std::map<int, int> uses_;
  std::vector<TChangeWatch*> watchers_;
};

TChangeWatch::TChangeWatch(int fd, int directory_fd, std::string name) : name_(std::move(name)) {
  if (::fstat(fd, &file_) != 0 || ::fstat(directory_fd, &directory_) != 0) return;
  Begin(fd, directory_fd, ProbeFileSystem(fd).remote);
}

TChangeWatch::TChangeWatch(int fd, const struct stat& file, int directory_fd,
                           const struct stat& directory, std::string name, bool remote)
    : file_(file), directory_(directory), name_(std::move(name)) {
  Begin(fd, directory_fd, remote);
}

void TChangeWatch::Begin(int fd, int directory_fd, bool remote) {
  TWatchRegistry& registry = TWatchRegistry::Instance();
  // Events still queued happened before this watch began, and are not its: a file made under
  // its name by then is the file it watches. The directory's watch is shared with the watches
  // of other files in it.
  registry.Drain();
  registry.Enter(this);
  file_watch_ = registry.Add(fd, kFileEvents);
  directory_watch_ = registry.Add(directory_fd, kNameEvents | IN_DELETE_SELF | IN_ONLYDIR);
  if (Active() && !remote) return;
  content_directory_ = TFileDescriptor(::fcntl(directory_fd, F_DUPFD_CLOEXEC, 0));
  keeps_content_ = static_cast<bool>(content_directory_);
  content_sum_ = EmptySum();
}

TChangeWatch::~TChangeWatch() {
  TWatchRegistry& registry = TWatchRegistry::Instance();
  registry.Leave(this);
  registry.Remove(file_watch_);
  registry.Remove(directory_watch_);
}

bool TChangeWatch::SawChange() {
  if (!Active()) return false;
  TWatchRegistry::Instance().Drain();
  return changed_;
}

void TChangeWatch::Read(std::string_view block) {
  if (!keeps_content_) return;
  content_sum_ = Sum(content_sum_, block);
  content_size_ += block.size();
}

TFileDescriptor TChangeWatch::OpenNamed() const {
  TFileDescriptor file(OpenAtRepeating(content_directory_.Get(), name_.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  // Whatever took the name meanwhile (a FIFO, a device) is not read.
  if (file && (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))) file.Close();
  return file;
}

void TChangeWatch::ReadContent() {
  if (!keeps_content_) return;
  const TFileDescriptor file = OpenNamed();
  // A file this process may write but not read is left to the comparison of its state.
  if (!file) {
    keeps_content_ = false;
    return;
  }
  content_sum_ = EmptySum();
  content_size_ = 0;
  CopyFrom(file.Get(), 0, [&](std::string_view block) { Read(block); });
}

bool TChangeWatch::ContentDiffers() {
  if (!keeps_content_) return false;
  const TFileDescriptor file = OpenNamed();
  if (!file) return true;
  // Asked of the file system itself, not of a cache, so that the caller's comparison of the
  // file's state after this sees it as it is.
  struct statx fresh {};
  ::statx(file.Get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh);
  std::uint32_t sum = EmptySum();
  std::uint64_t size = 0;
  CopyFrom(file.Get(), 0, [&](std::string_view block) {
    sum = Sum(sum, block);
    size += block.size();
  });
  return sum != content_sum_ || size != content_size_;
}

bool TChangeWatch::Watches(const struct stat& file) {
  if (Active()) TWatchRegistry::Instance().Drain();
  return !file_gone_ && SameFile(file, file_);
}

bool TChangeWatch::WatchesName(const struct stat& directory, const std::string& name) {
  if (Active()) TWatchRegistry::Instance().Drain();
  return !directory_gone_ && SameFile(directory, directory_) && name == name_;
}

}  // namespace splitta::files
