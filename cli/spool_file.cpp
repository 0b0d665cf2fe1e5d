/*
 * Holds converted output in a nameless file on disk: blocks are appended at the descriptor's
 * offset, then CopyTo rewinds and streams them to a sink. Both share that one offset, so a sink
 * must not append while the copy runs.
 */
#include "cli/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "conversion/block_io.h"
#include "conversion/text_file_error.h"

namespace splitta::cli {
namespace {

// "a/b.txt" gives "a" and a bare "b.txt" gives "."; "/b.txt" gives "/", where cutting at the slash
// would leave an empty path.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenUnnamed(const std::string& directory) {
  return conversion::OpenRepeating(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

}  // namespace

TSpoolFile::TSpoolFile(const std::string& near_path) {
  if (!near_path.empty()) file_ = conversion::TFileDescriptor(OpenUnnamed(DirectoryOf(near_path)));
  // Also the first attempt when `near_path` is empty; O_TMPFILE fails on file systems that lack
  // it.
  if (!file_) {
    const char* const tmpdir = std::getenv("TMPDIR");
    file_ = conversion::TFileDescriptor(
        OpenUnnamed(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp"));
  }
  if (!file_) throw conversion::TextFileError(conversion::IoErrorCodeOf(errno));
}

void TSpoolFile::Append(std::string_view block) { conversion::WriteBlock(file_.Get(), block); }

void TSpoolFile::CopyTo(const TBlockSink& write, std::size_t block_size) {
  if (::lseek(file_.Get(), 0, SEEK_SET) != 0) {
    throw conversion::TextFileError(conversion::IoErrorCodeOf(errno));
  }
  const auto block = std::make_unique_for_overwrite<char[]>(block_size);
  for (;;) {
    const std::size_t got = conversion::ReadBlock(file_.Get(), block.get(), block_size);
    if (got == 0) return;
    write({block.get(), got});
  }
}

}  // namespace splitta::cli
