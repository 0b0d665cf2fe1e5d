// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/replacement_batch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace splitta::files {
namespace {

// How many replacements may wait at once: as many as the limit of open files allows, two
// descriptors each, raised first to its hard limit (nothing here uses select, so high
// descriptor numbers are no trouble).
std::size_t FilesWaitingAtMost() {
  constexpr rlim_t kKeptFree = 64;  // for the files being converted, and the standard ones
  constexpr std::size_t kMost = 1024;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return kMost;
  if (limit.rlim_cur <= kKeptFree + 2) return 1;
  return std::min<std::size_t>(kMost, static_cast<std::size_t>((limit.rlim_cur - kKeptFree) / 2));
}

}  // namespace

TReplacementBatch::TReplacementBatch(TReport report)
    : most_files_(FilesWaitingAtMost()), report_(std::move(report)) {}

void TReplacementBatch::Add(std::string label, std::unique_ptr<TOutputFile> file) {
  // Temporary names are kept few, since a signal must be able to remove them all.
  const bool named = file->HoldsANamedTemporary();
  waiting_.push_back({std::move(label), std::move(file)});
  if (named || waiting_.size() >= most_files_) Publish();
}

bool TReplacementBatch::Holds(const struct stat& file) const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [&](const TWaiting& waiting) { return waiting.file->Replaces(file); });
}

bool TReplacementBatch::Publish() {
  // A file that fails to publish may make room for the next and so be asked to publish the
  // batch again: the batch is taken out first.
  std::vector<TWaiting> waiting = std::exchange(waiting_, {});
  FlushTogether(waiting);
  std::vector<TWaiting*> published;
  for (TWaiting& entry : waiting) {
    try {
      entry.file->Publish(/*flush_directory=*/false);
      // Only a replacement changed a name that its directory must keep.
      if (entry.file->Method() == TOutputFile::TMethod::kReplacement) published.push_back(&entry);
    } catch (const TFileError& error) {
      report_(entry.label, error);
      all_published_ = false;
    }
  }
  FlushDirectories(published);
  return all_published_;
}

void TReplacementBatch::FlushTogether(std::vector<TWaiting>& waiting) {
  std::vector<std::pair<dev_t, int>> flushed;  // file system and the errno of its flush
  for (TWaiting& entry : waiting) {
    TOutputFile& file = *entry.file;
    if (!file.AwaitsPublication() || file.file_system_.remote) continue;
    const dev_t device = file.old_.st_dev;
    auto done = std::find_if(flushed.begin(), flushed.end(),
                             [device](const auto& flush) { return flush.first == device; });
    if (done == flushed.end()) {
      done = flushed.emplace(flushed.end(), device, ::syncfs(file.staging_->Fd()) == 0 ? 0 : errno);
    }
    file.flushed_ = true;
    file.flush_error_ = done->second;
  }
}

void TReplacementBatch::FlushDirectories(const std::vector<TWaiting*>& published) {
  // Each directory once; a failure concerns every file published in it.
  std::vector<std::pair<std::pair<dev_t, ino_t>, int>> flushed;
  for (TWaiting* const entry : published) {
    struct stat directory {};
    if (::fstat(entry->file->directory_.Get(), &directory) != 0) continue;
    const std::pair<dev_t, ino_t> key{directory.st_dev, directory.st_ino};
    auto done = std::find_if(flushed.begin(), flushed.end(),
                             [&](const auto& flush) { return flush.first == key; });
    if (done == flushed.end()) {
      int error = 0;
      try {
        entry->file->FlushDirectory();
      } catch (const TFileError& failure) {
        error = failure.SystemError();
      }
      done = flushed.emplace(flushed.end(), key, error);
    }
    if (done->second != 0) {
      report_(entry->label, TFileError(TFileStep::kWrite, TFileProblem::kDirectoryNotFlushed,
                                       done->second, entry->file->Directory()));
      all_published_ = false;
    }
  }
}

}  // namespace splitta::files
