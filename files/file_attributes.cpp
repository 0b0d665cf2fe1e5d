// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_attributes.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files/file_error.h"

namespace splitta::files {
namespace {

constexpr mode_t kModeBits = 07777;
constexpr mode_t kStrippedBits = S_ISUID | S_ISGID;
constexpr const char* kCapabilities = "security.capability";

std::string CapabilitiesOf(int fd) {
  std::string value(64, '\0');
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, kCapabilities, value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return value;
    }
    // None, or a file system without them.
    if (errno != ERANGE) return {};
    value.resize(value.size() * 2);
  }
}

// Whether this process may give a file capabilities: root may not, in a container or a service
// that has dropped CAP_SETFCAP.
bool MaySetCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  return (sets[CAP_SETFCAP / 32].effective & (1U << (CAP_SETFCAP % 32))) != 0;
}

bool InOwnGroups(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

void TakeOwnerAndGroup(int to_fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(to_fd, &now) != 0) ThrowSystemError(TFileStep::kWrite, errno);
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return;
  if (::fchown(to_fd, old.st_uid, old.st_gid) != 0) ThrowSystemError(TFileStep::kWrite, errno);
}

void CopyPermissionsAndAttributes(int from_fd, int to_fd, mode_t old_mode) {
  // libacl copies the permission bits with the list, and the list alone where the file system
  // has none; the paths only name the files in messages, and no messages are asked for. Where
  // the file system keeps no lists and cannot change permission bits either (fusefat: every
  // file has the same), the old file has no list to lose, and the bits below must hold as they
  // are. A failure that sets no errno is told as EIO.
  const auto fail = [] { ThrowSystemError(TFileStep::kWrite, errno != 0 ? errno : EIO); };
  errno = 0;
  if (::perm_copy_fd("", from_fd, "", to_fd, nullptr) != 0 && errno != ENOSYS) fail();
  // An access control list holds no set-user-ID, set-group-ID or sticky bit, and some FUSE
  // daemons (fuse2fs) store the list without applying it to the mode: the bits are set as such
  // wherever they differ, and must then hold. Under a list, the group bits of the mode are its
  // mask, so setting the old mode again changes nothing else.
  const mode_t wanted = old_mode & kModeBits;
  struct stat now {};
  if (::fstat(to_fd, &now) != 0) fail();
  if ((now.st_mode & kModeBits) != wanted) {
    if (::fchmod(to_fd, wanted) != 0 || ::fstat(to_fd, &now) != 0) fail();
    if ((now.st_mode & kModeBits) != wanted) ThrowSystemError(TFileStep::kWrite, EPERM);
  }
  // Without a check of its own, libattr leaves out what the list already carried and what
  // /etc/xattr.conf says not to copy.
  errno = 0;
  if (::attr_copy_fd("", from_fd, "", to_fd, nullptr, nullptr) != 0) fail();
}

TWriteStrippedPrivileges::TWriteStrippedPrivileges(int fd, const struct stat& status)
    : special_bits_(status.st_mode & kStrippedBits),
      mode_(status.st_mode & kModeBits),
      owner_(status.st_uid),
      group_(status.st_gid),
      capabilities_(CapabilitiesOf(fd)) {}

bool TWriteStrippedPrivileges::CanRestore() const {
  const bool privileged = ::geteuid() == 0;
  if (!capabilities_.empty() && !MaySetCapabilities()) return false;
  if (special_bits_ == 0 || privileged) return true;
  return ::geteuid() == owner_ && ((special_bits_ & S_ISGID) == 0 || InOwnGroups(group_));
}

void TWriteStrippedPrivileges::Restore(int fd) const {
  if (!capabilities_.empty() &&
      ::fsetxattr(fd, kCapabilities, capabilities_.data(), capabilities_.size(), 0) != 0) {
    ThrowSystemError(TFileStep::kWrite, errno);
  }
  if (special_bits_ == 0) return;
  struct stat now {};
  if (::fstat(fd, &now) != 0) ThrowSystemError(TFileStep::kWrite, errno);
  if ((now.st_mode & kModeBits) != mode_ && ::fchmod(fd, mode_) != 0) {
    ThrowSystemError(TFileStep::kWrite, errno);
  }
}

}  // namespace splitta::files
