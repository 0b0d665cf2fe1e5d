// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "conversion/huge_pages.h"
#include "conversion/line_join.h"
#include "files/block_io.h"
#include "files/change_watch.h"
#include "files/file_path.h"
#include "files/output_file.h"
#include "files/system_calls.h"

namespace splitta::conversion {
namespace {

constexpr std::size_t kStreamBlock = 64 * 1024;

// Watches the file the last text was read from, from before its first byte was read, so that
// writing the result over it refuses when another program changed it meanwhile.
std::unique_ptr<files::TChangeWatch> last_read_watch;

// Starts watching the regular file open on `fd` under `path`; none for anything else.
std::unique_ptr<files::TChangeWatch> WatchRead(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  files::TFilePlace place;
  try {
    place = files::FollowLinks(path);
  } catch (const files::TFileError&) {
    return nullptr;
  }
  const files::TFileDescriptor directory = files::OpenDirectoryPath(place.directory.c_str());
  if (!directory) return nullptr;
  return std::make_unique<files::TChangeWatch>(fd, directory.Get(), place.name);
}

// Runs a file step, telling its failure as the window does.
template <typename TStep>
decltype(auto) AsTextFileStep(TStep&& step) {
  try {
    return step();
  } catch (const files::TFileError& error) {
    throw TextFileErrorOf(error);
  }
}

bool IsPathPadding(char byte) { return static_cast<unsigned char>(byte) <= 32; }

// Reads a regular file of `size` bytes straight into the text and joins its lines in place.
// Returns false when the file turned out shorter, so that its end has been seen already.
// `watch`, if any, gets the bytes as they were read.
bool ReadKnownSize(int fd, std::size_t size, std::string& text, const TKernel& kernel,
                   files::TChangeWatch* watch) {
  text.reserve(size);
  AdviseHugePages(text.data(), size);
  text.resize(size);
  std::size_t filled = 0;
  bool more = true;
  while (filled < size) {
    const std::size_t got = files::ReadBlock(fd, text.data() + filled, size - filled);
    if (got == 0) {
      more = false;
      break;
    }
    filled += got;
  }
  if (watch != nullptr) watch->Read({text.data(), filled});
  text.resize(DropLineBreaks(text.data(), filled, kernel));
  return more;
}

// Reads to the end of an input of unknown size (a stream, or a file that grew), block by
// block, appending the joined bytes.
void ReadToEnd(int fd, std::string& text, const TKernel& kernel, files::TChangeWatch* watch) {
  const auto block = std::make_unique_for_overwrite<char[]>(kStreamBlock);
  for (;;) {
    const std::size_t got = files::ReadBlock(fd, block.get(), kStreamBlock);
    if (got == 0) return;
    if (watch != nullptr) watch->Read({block.get(), got});
    text.append(block.get(), DropLineBreaks(block.get(), got, kernel));
  }
}

std::string ReadJoined(int fd, const TKernel& kernel, files::TChangeWatch* watch = nullptr) {
  std::string text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    if (!ReadKnownSize(fd, static_cast<std::size_t>(status.st_size), text, kernel, watch)) {
      return text;
    }
  }
  ReadToEnd(fd, text, kernel, watch);
  return text;
}

}  // namespace

std::string_view TrimPath(std::string_view path_text) {
  while (!path_text.empty() && IsPathPadding(path_text.front())) path_text.remove_prefix(1);
  while (!path_text.empty() && IsPathPadding(path_text.back())) path_text.remove_suffix(1);
  return path_text;
}

std::string ReadJoinedText(std::string_view path_text, const TKernel& kernel) {
  last_read_watch.reset();
  const std::string path(TrimPath(path_text));
  if (path.empty()) return AsTextFileStep([&] { return ReadJoined(STDIN_FILENO, kernel); });
  const files::TFileDescriptor input(files::OpenRepeating(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input) ThrowIoError(errno);
  last_read_watch = WatchRead(input.Get(), path);
  return AsTextFileStep([&] { return ReadJoined(input.Get(), kernel, last_read_watch.get()); });
}

void WriteResultText(std::string_view path_text, std::string_view result_text) {
  const std::string path(TrimPath(path_text));
  AsTextFileStep([&] {
    if (path.empty()) {
      files::WriteBlock(STDOUT_FILENO, result_text);
      files::WriteBlock(STDOUT_FILENO, "\n");
      return;
    }
    files::TOutputFile(path, {.read_watch = last_read_watch.get()})
        .CommitWhole({result_text, "\n"});
  });
}

}  // namespace splitta::conversion
