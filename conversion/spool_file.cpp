// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/spool_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "conversion/block_io.h"
#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

// Keeps bytes in an unnamed temporary file. The constructor looks for a directory that accepts
// one, Append writes blocks and counts their bytes, and CopyTo hands them back from the start.
constexpr mode_t kPrivateMode = 0600;

// $TMPDIR, or nothing.
std::string TemporaryDirectory() {
  const char* const tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr ? tmpdir : "";
}

}  // namespace

TSpoolFile::TSpoolFile(const std::string& directory) {
  int error = ENOENT;
  for (const std::string& place : {directory, TemporaryDirectory(), std::string("/tmp")}) {
    // "/tmp" is never empty, so at least one place is tried and the initial ENOENT is replaced
    // before the throw.
    if (place.empty()) continue;
    directory_ = TFileDescriptor(OpenRepeating(place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!directory_) {
      error = errno;
      continue;
    }
    error = file_.Create(directory_.Get(), kPrivateMode);
    if (error == 0) {
      file_.Unname();
      return;
    }
  }
  ThrowIoError(error);
}

void TSpoolFile::Append(std::string_view block) {
  WriteBlock(file_.Fd(), block);
  // Counted only once the write has returned, so a block whose write throws is not in Size().
  size_ += block.size();
}

void TSpoolFile::CopyTo(const TBlockSink& write) const { CopyFromStart(file_.Fd(), write); }

}  // namespace splitta::conversion
