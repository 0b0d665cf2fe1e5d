// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/in_place_batch.h"

#include <algorithm>
#include <utility>

namespace splitta::cli {

// Collects sealed files until the batch is full or one has a named temporary, then puts them in
// place together. The order in Publish matters: contents are flushed first, then each file is
// published, then the directories are flushed. A file that fails is reported and does not stop the
// others.
TInPlaceBatch::TInPlaceBatch(std::size_t most_files,
                             std::function<void(const TFileFailure&)> report)
    : most_files_(most_files), report_(std::move(report)) {}

void TInPlaceBatch::Add(std::string label, std::unique_ptr<conversion::TOutputFile> file) {
  const bool named = file->HoldsANamedTemporary();
  waiting_.push_back({std::move(label), std::move(file)});
  if (named || waiting_.size() >= most_files_) Publish();
}

bool TInPlaceBatch::Holds(const struct stat& file) const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [&](const TWaiting& waiting) { return waiting.file->Replaces(file); });
}

bool TInPlaceBatch::Publish() {
  std::vector<conversion::TOutputFile*> files;
  for (const TWaiting& waiting : waiting_) files.push_back(waiting.file.get());
  conversion::FlushTogether(files);
  for (TWaiting& waiting : waiting_) {
    try {
      Concerning("cannot write", waiting.label, [&] { waiting.file->Publish(); });
    } catch (const TFileFailure& failure) {
      report_(failure);
      // Never set back to true, so Publish also returns false for later batches once one file has
      // failed.
      all_published_ = false;
    }
  }
  conversion::FlushDirectoriesOf(files);
  // Comes last because `files` holds bare pointers to objects that `waiting_` owns.
  waiting_.clear();
  return all_published_;
}

}  // namespace splitta::cli
