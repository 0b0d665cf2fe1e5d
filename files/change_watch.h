// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <string>

namespace splitta::files {

// Watches a file from the moment it is first read until its new content is put in place, so
// that a change made by another program meanwhile is seen even where timestamps are too coarse
// to show it (ext2 and FAT keep whole or even seconds): a write, a change of attributes or of
// the link count, the file moved or deleted, and another file moved or created under its name.
// Writes through a shared memory mapping are not seen; the file's size, times and inode, which
// the caller keeps comparing, are the second line. One inotify instance serves every watch of
// the program. Where the system cannot watch (no inotify, its limits reached, no /proc), the
// watch is inactive and sees nothing. Events lost when the queue overflowed are no change:
// the file's state is then the only line.
class TChangeWatch {
 public:
  // Watches the regular file open on `fd` and the name `name` in the directory open on
  // `directory_fd` (O_PATH is enough); neither descriptor need stay open.
  TChangeWatch(int fd, int directory_fd, std::string name);
  ~TChangeWatch();
  TChangeWatch(const TChangeWatch&) = delete;
  TChangeWatch& operator=(const TChangeWatch&) = delete;

  // Whether the watch is in force.
  bool Active() const noexcept { return file_watch_ >= 0 && directory_watch_ >= 0; }
  // Whether anything happened to the file or its name since the watch began.
  bool SawChange();

  // The file's state when the watch began.
  const struct stat& File() const noexcept { return file_; }
  // Whether `file` is the file watched, and the name `name` in `directory` the name watched.
  // A watched file or directory that no longer exists is nothing any more, whatever took its
  // inode number since.
  bool Watches(const struct stat& file);
  bool WatchesName(const struct stat& directory, const std::string& name);

 private:
  friend class TWatchRegistry;

  struct stat file_ {};
  struct stat directory_ {};
  std::string name_;
  int file_watch_ = -1;
  int directory_watch_ = -1;
  bool changed_ = false;
  bool file_gone_ = false;
  bool directory_gone_ = false;
};

}  // namespace splitta::files
