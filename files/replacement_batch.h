// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/output_file.h"

namespace splitta::files {

// Sealed replacements that wait to be put in place together. A whole batch is flushed to disk
// with one flush per file system (syncfs), which costs about as much as flushing a single file,
// except on FUSE and network file systems, which syncfs may not reach: there each file is
// flushed by itself. Only then does each file get its new content, and each directory in which
// a file was renamed is flushed once after (a file rewritten in place changes no name). So many
// small files are quick, and still none is reported converted before its content is on disk.
// The batch publishes by itself before it holds more than the program can keep open, or a
// temporary name that a signal could not remove.
class TReplacementBatch {
 public:
  // Told of every file whose new content could not be put in place, or whose directory could
  // not be flushed, with the label it was added under.
  using TReport = std::function<void(const std::string& label, const TFileError& error)>;

  explicit TReplacementBatch(TReport report);

  // Adds a sealed file, named `label` in reports.
  void Add(std::string label, std::unique_ptr<TOutputFile> file);
  bool Empty() const noexcept { return waiting_.empty(); }
  // Whether a waiting file takes the place of `file`: the same file named again, directly or
  // through another link.
  bool Holds(const struct stat& file) const;
  // Puts every waiting file in place; false when any file of the batch ever failed.
  bool Publish();

 private:
  struct TWaiting {
    std::string label;
    std::unique_ptr<TOutputFile> file;
  };

  static void FlushTogether(std::vector<TWaiting>& waiting);
  void FlushDirectories(const std::vector<TWaiting*>& published);

  std::size_t most_files_;
  TReport report_;
  std::vector<TWaiting> waiting_;
  bool all_published_ = true;
};

}  // namespace splitta::files
