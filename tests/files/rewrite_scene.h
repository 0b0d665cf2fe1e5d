// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace splitta::files {

// A file that an output file must rewrite in place when this program runs as nobody: nobody's
// own file, in a directory of root's where nobody cannot make a name (kCannotCreateNames).
// Returns its path, `name` inside `directory`, which is created. Needs a root test runner.
inline std::string NobodysFileInRootsDirectory(const std::string& directory,
                                               std::string_view content,
                                               const std::string& name = "doc.txt") {
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + directory);
  }
  const std::string path = directory + "/" + name;
  splitta::testing::WriteFileBytes(path, content);
  if (::chown(path.c_str(), splitta::testing::kNobodyId, splitta::testing::kNobodyId) != 0) {
    throw std::runtime_error("cannot give " + path + " to nobody");
  }
  return path;
}

// Runs `body` in a child process that has become nobody; what it returned, or how it failed.
// `deadline_seconds`, when not 0, ends a child that hangs with SIGALRM.
inline std::string AsNobody(const std::function<std::string()>& body,
                            unsigned deadline_seconds = 0) {
  splitta::testing::TChildSetup setup;
  setup.drop_to_nobody = true;
  if (deadline_seconds != 0) setup.before = [deadline_seconds] { ::alarm(deadline_seconds); };
  return splitta::testing::RunInChild(body, setup).report;
}

}  // namespace splitta::files
