// SPDX-License-Identifier: GPL-3.0-or-later
// Where a spool keeps the bytes it is given: beside the file they are for, unless that file
// system keeps a file unlinked while open under a name of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/spool_file.h"
#include "tests/support/loop_mount.h"
#include "tests/support/scratch_dir.h"

namespace splitta::files {
namespace {

using splitta::testing::ListDirectory;
using splitta::testing::TScratchDir;
using Names = std::vector<std::string>;

// fusefat reads a file unlinked while open back as zeros, and leaves its hidden name behind: a
// spool asked for there waits elsewhere, gives back what it took and leaves no name.
TEST(SpoolFileTest, FuseDirectoryIsPassedOver) {
  const TScratchDir dir;
  const testing::TFusefatMount fat(dir / "fat", 8 * 1024 * 1024);
  if (!fat.Mounted()) GTEST_SKIP() << fat.Why();
  const std::string text = "spooled bytes\n";
  {
    TSpoolFile spool(dir / "fat");
    spool.Append(text);
    EXPECT_NO_THROW(spool.Check());
    std::string copied;
    spool.CopyTo([&](std::string_view block) { copied.append(block); });
    EXPECT_EQ(copied, text);
    EXPECT_EQ(ListDirectory(dir / "fat"), Names{});
  }
  EXPECT_EQ(ListDirectory(dir / "fat"), Names{});
}

}  // namespace
}  // namespace splitta::files
