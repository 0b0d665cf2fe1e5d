// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/system_calls.h"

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
//
// Where the watch cannot vouch for the file, because it could not be set or because the file
// is on a FUSE or network file system (a change made behind the daemon or on another machine
// raises no event, and the file's attributes are answered from a cache), the file's content is
// compared instead: a checksum of the bytes read from its start, kept as they are read, against
// a fresh read of the file under its name.
class TChangeWatch {
 public:
  // Watches the regular file open on `fd` and the name `name` in the directory open on
  // `directory_fd` (O_PATH is enough); neither descriptor need stay open.
  TChangeWatch(int fd, int directory_fd, std::string name);
  // The same, for a caller that has the file's state `file` and the directory's `directory`,
  // taken of the open descriptors, and has asked whether the file is on a FUSE or network file
  // system (`remote`).
  TChangeWatch(int fd, const struct stat& file, int directory_fd, const struct stat& directory,
               std::string name, bool remote);
  ~TChangeWatch();
  TChangeWatch(const TChangeWatch&) = delete;
  TChangeWatch& operator=(const TChangeWatch&) = delete;

  // Whether the watch is in force.
  bool Active() const noexcept { return file_watch_ >= 0 && directory_watch_ >= 0; }
  // Whether anything happened to the file or its name since the watch began.
  bool SawChange();

  // Whether the file's content is compared, the watch not vouching for it.
  bool KeepsContent() const noexcept { return keeps_content_; }
  // Takes the next block of the file as it was read, from its start on.
  void Read(std::string_view block);
  // Reads the file under its name for the content that later reads are compared with, for a
  // file that no one else reads whole. Throws TFileError (a read step) on a failed read.
  void ReadContent();
  // Whether the file under its name, read afresh with its attributes forced fresh, holds other
  // bytes than were read; false where no content is kept. Throws TFileError on a failed read.
  bool ContentDiffers();

  // The file's state when the watch began.
  const struct stat& File() const noexcept { return file_; }
  // Whether `file` is the file watched, and the name `name` in `directory` the name watched.
  // A watched file or directory that no longer exists is nothing any more, whatever took its
  // inode number since.
  bool Watches(const struct stat& file);
  bool WatchesName(const struct stat& directory, const std::string& name);

 private:
  friend class TWatchRegistry;

  // Sets the watches on the file and directory whose states are known.
  void Begin(int fd, int directory_fd, bool remote);
  // The regular file under the watched name, open for reading; none when there is none.
  TFileDescriptor OpenNamed() const;

  struct stat file_ {};
  struct stat directory_ {};
  std::string name_;
  int file_watch_ = -1;
  int directory_watch_ = -1;
  bool changed_ = false;
  bool file_gone_ = false;
  bool directory_gone_ = false;
  bool keeps_content_ = false;
  TFileDescriptor content_directory_;  // where the name is, to read the file afresh
  std::uint32_t content_sum_ = 0;
  std::uint64_t content_size_ = 0;
};

}  // namespace splitta::files
