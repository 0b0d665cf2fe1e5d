// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>

namespace splitta::files {
namespace {

// Pseudo file systems whose files may be regular and writable. Their magic numbers are the
// kernel's (linux/magic.h); those that older headers lack are spelt out.
constexpr unsigned long kConfigfsMagic = 0x62656570;
constexpr unsigned long kEfivarfsMagic = 0xde5e81e4;
constexpr unsigned long kSelinuxMagic = 0xf97cff8c;
constexpr unsigned long kSmackMagic = 0x43415d53;
constexpr unsigned long kFusectlMagic = 0x65735543;
constexpr unsigned long kBinfmtMagic = 0x42494e4d;
constexpr std::array<unsigned long, 16> kPseudoMagics = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
    kConfigfsMagic,   CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, SECURITYFS_MAGIC,
    PSTOREFS_MAGIC,   kEfivarfsMagic,     BPF_FS_MAGIC,        kSelinuxMagic,
    kSmackMagic,      kFusectlMagic,      kBinfmtMagic,        NSFS_MAGIC,
};

constexpr unsigned long kZfsMagic = 0x2FC12FC1;
constexpr unsigned long kBcachefsMagic = 0xCA451A4E;
// HoldRoom asks for extra free room on these before it overwrites: 160 MiB of new content needs
// 160 + 10 + 16 = 186 MiB.
constexpr std::array<unsigned long, 3> kCopyOnWriteMagics = {BTRFS_SUPER_MAGIC, kZfsMagic,
                                                             kBcachefsMagic};

constexpr unsigned long kV9fsMagic = 0x01021997;
constexpr unsigned long kCephMagic = 0x00c36400;
constexpr unsigned long kAfsMagic = 0x5346414f;
constexpr unsigned long kKafsMagic = 0x6b414653;
// FUSE counts as remote even where its daemon keeps the files on this machine, since only the kind
// is seen here.
constexpr std::array<unsigned long, 9> kRemoteMagics = {
    FUSE_SUPER_MAGIC, NFS_SUPER_MAGIC, SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC,
    kV9fsMagic,       kCephMagic,      kAfsMagic,       kKafsMagic};

template <std::size_t N>
bool Among(unsigned long magic, const std::array<unsigned long, N>& magics) {
  return std::find(magics.begin(), magics.end(), magic) != magics.end();
}

}  // namespace

// The two probes stand alone: when one fails, its traits keep their defaults and the other still
// fills in its own.
TFileSystemTraits ProbeFileSystem(int fd) {
  TFileSystemTraits traits;
  struct statfs kind {};
  if (::fstatfs(fd, &kind) == 0) {
    // The type of f_type differs between architectures. Where it is a signed 32-bit number,
    // 0xf97cff8c arrives negative, and the cast makes it equal to the table's entry again.
    const auto magic = static_cast<unsigned long>(kind.f_type);
    traits.pseudo = Among(magic, kPseudoMagics);
    traits.copies_on_write = Among(magic, kCopyOnWriteMagics);
    traits.remote = Among(magic, kRemoteMagics);
    // Taken from the count reported, not from a list of kinds; HoldRoom writes a new tail ahead
    // only where this is true.
    traits.keeps_blocks = kind.f_blocks != 0;
  }
  struct statx mount {};
  // The empty path with AT_EMPTY_PATH asks about the open file itself, so a name replaced
  // meanwhile cannot mislead the probe.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) == 0) {
    // statx can succeed without filling this field, and the mask tells. Without an id,
    // IsMountPoint compares device numbers instead.
    if ((mount.stx_mask & STATX_MNT_ID) != 0) traits.mount_id = mount.stx_mnt_id;
    // A clear attribute bit may also mean that the attribute is not supported, so both masks are
    // read; unknown counts as no.
    traits.mount_root = (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                        (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  return traits;
}

}  // namespace splitta::files
