// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <ctime>

// Telling whether a file is still the one, and as it was, when it was first looked at.
namespace splitta::files {

inline bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

inline bool SameTime(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// Whether the file is as it was: nobody wrote to it, changed its attributes or put another file
// under its name meanwhile.
inline bool Untouched(const struct stat& now, const struct stat& then) {
  return SameFile(now, then) && now.st_size == then.st_size &&
         SameTime(now.st_mtim, then.st_mtim) && SameTime(now.st_ctim, then.st_ctim);
}

}  // namespace splitta::files
