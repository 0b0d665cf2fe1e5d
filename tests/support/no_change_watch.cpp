// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/no_change_watch.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace splitta::testing {
namespace {

// Enters a new user namespace, maps the current user and group into it and sets its inotify
// instance limit to 0, stopping at the first step that fails.
bool WriteTo(const char* path, const char* text) noexcept {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto length = static_cast<ssize_t>(std::strlen(text));
  const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
  ::close(fd);
  return written;
}

}  // namespace

bool GiveUpChangeWatches() noexcept {
  char user_map[32];
  char group_map[32];
  // The ids are read before unshare, because an unmapped namespace reports the overflow id
  // instead.
  std::snprintf(user_map, sizeof user_map, "%u %u 1", ::geteuid(), ::geteuid());
  std::snprintf(group_map, sizeof group_map, "%u %u 1", ::getegid(), ::getegid());
  // An unprivileged process may write gid_map only after setgroups is denied.
  return ::unshare(CLONE_NEWUSER) == 0 && WriteTo("/proc/self/setgroups", "deny") &&
         WriteTo("/proc/self/uid_map", user_map) && WriteTo("/proc/self/gid_map", group_map) &&
         WriteTo("/proc/sys/user/max_inotify_instances", "0");
}

}  // namespace splitta::testing
