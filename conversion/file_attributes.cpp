// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/file_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <unistd.h>

namespace splitta::conversion {
namespace {

constexpr mode_t kSpecialBits = S_ISUID | S_ISGID | S_ISVTX;
constexpr mode_t kModeBits = 07777;

}  // namespace

bool TakeOwnerAndGroup(int to_fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(to_fd, &now) != 0) return false;
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return true;
  return ::fchown(to_fd, old.st_uid, old.st_gid) == 0;
}

bool CopyPermissionsAndAttributes(int from_fd, int to_fd, mode_t old_mode) {
  // libacl copies the permission bits with the list, and the list alone where the file system
  // has none; the paths only name the files in messages, and no messages are asked for.
  if (::perm_copy_fd("", from_fd, "", to_fd, nullptr) != 0) return false;
  // An access control list holds no set-user-ID, set-group-ID or sticky bit. Under a list, the
  // group bits of the mode are its mask, so setting the old mode again changes nothing else.
  if ((old_mode & kSpecialBits) != 0 && ::fchmod(to_fd, old_mode & kModeBits) != 0) return false;
  // Without a check of its own, libattr leaves out what the list already carried and what
  // /etc/xattr.conf says not to copy.
  return ::attr_copy_fd("", from_fd, "", to_fd, nullptr, nullptr) == 0;
}

}  // namespace splitta::conversion
