// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/spool_file.h"

#include <sys/types.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>

#include "files/block_io.h"
#include "files/file_error.h"
#include "files/file_system.h"

namespace splitta::files {
namespace {

constexpr mode_t kPrivateMode = 0600;

// $TMPDIR, or nothing.
std::string TemporaryDirectory() {
  const char* const tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr ? tmpdir : "";
}

std::uint32_t Checksum(std::uint32_t checksum, std::string_view block) {
  return static_cast<std::uint32_t>(
      ::crc32_z(checksum, reinterpret_cast<const unsigned char*>(block.data()), block.size()));
}

}  // namespace

TSpoolFile::TSpoolFile(const std::string& directory)
    : checksum_(static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0))) {
  int error = ENOENT;
  for (const std::string& place : {directory, TemporaryDirectory(), std::string("/tmp")}) {
    if (place.empty()) continue;
    directory_ = OpenDirectoryPath(place.c_str());
    if (!directory_) {
      error = errno;
      continue;
    }
    // A FUSE or network file system keeps a file unlinked while open under a name of its own,
    // and some read it back wrong (fusefat: as zeros).
    if (ProbeFileSystem(directory_.Get()).remote) {
      error = EXDEV;
      continue;
    }
    try {
      file_.Create(directory_.Get(), kPrivateMode);
    } catch (const TFileError& failure) {
      error = failure.SystemError();
      continue;
    }
    file_.Unname();
    return;
  }
  ThrowSystemError(TFileStep::kWrite, error);
}

void TSpoolFile::Append(std::string_view block) {
  WriteBlock(file_.Fd(), block);
  size_ += block.size();
  checksum_ = Checksum(checksum_, block);
}

std::uint32_t TSpoolFile::ReadBack(const TBlockSink& write) const {
  auto checksum = static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0));
  std::uint64_t left = size_;
  bool longer = false;  // more bytes came back than were appended
  CopyFrom(file_.Fd(), 0, [&](std::string_view block) {
    if (block.size() > left) {
      longer = true;
      block = block.substr(0, static_cast<std::size_t>(left));
    }
    checksum = Checksum(checksum, block);
    left -= block.size();
    if (write && !block.empty()) write(block);
  });
  // A spool that reads back shorter or longer differs whatever its checksum.
  return left == 0 && !longer ? checksum : ~checksum_;
}

void TSpoolFile::Check() const {
  if (ReadBack({}) != checksum_) ThrowProblem(TFileStep::kRead, TFileProblem::kReadBackDiffers);
}

void TSpoolFile::CopyTo(const TBlockSink& write, std::uint64_t offset) const {
  if (offset != 0) {
    CopyFrom(file_.Fd(), static_cast<off_t>(offset), write);
    return;
  }
  if (ReadBack(write) != checksum_) {
    ThrowProblem(TFileStep::kRead, TFileProblem::kReadBackDiffers);
  }
}

}  // namespace splitta::files
