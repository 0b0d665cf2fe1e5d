// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/file_failure.h"
#include "conversion/output_file.h"

namespace splitta::cli {

// Files converted in place whose new content waits, sealed, to be put in place together. A
// whole batch is flushed to disk with one flush per file system, which costs about as much as
// flushing a single file, and only then does each file get its new content. So converting many
// small files is quick, and still no file is reported converted before its content is on disk.
class TInPlaceBatch {
 public:
  // `report` is told of every file whose new content could not be put in place. At most
  // `most_files` wait at once, each with two open files.
  TInPlaceBatch(std::size_t most_files, std::function<void(const TFileFailure&)> report);

  // Adds a sealed file, named `label` in messages. A full batch is published at once, and so is
  // one with a file whose new content has a temporary name (on file systems without nameless
  // files): such names are kept few, since a signal must be able to remove them all.
  void Add(std::string label, std::unique_ptr<conversion::TOutputFile> file);
  bool Empty() const noexcept { return waiting_.empty(); }
  // Whether a waiting file takes the place of `file`: the same file named again, directly or
  // through another link.
  bool Holds(const struct stat& file) const;
  // Puts every waiting file in place; false when any of them failed.
  bool Publish();

 private:
  struct TWaiting {
    std::string label;
    std::unique_ptr<conversion::TOutputFile> file;
  };

  std::size_t most_files_;
  std::function<void(const TFileFailure&)> report_;
  std::vector<TWaiting> waiting_;
  bool all_published_ = true;
};

}  // namespace splitta::cli
