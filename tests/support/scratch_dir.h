// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace splitta::testing {

// A fresh directory under /tmp for one test, removed with everything in it afterwards. Its
// mode is 0755 so that a child running as nobody can reach the files inside; its path stays
// short enough for a Unix socket name.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` inside the directory.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Whole-file helpers for setting up and checking files; they throw std::runtime_error.
void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
// The names inside a directory, without "." and "..", sorted.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace splitta::testing
