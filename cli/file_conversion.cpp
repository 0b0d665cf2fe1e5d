// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/file_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/file_failure.h"
#include "cli/progress_meter.h"
#include "cli/sentence_conversion.h"
#include "cli/stream_conversion.h"
#include "files/block_io.h"
#include "files/file_path.h"
#include "files/file_state.h"
#include "files/file_system.h"
#include "files/spool_file.h"
#include "files/system_calls.h"

namespace splitta::cli {
namespace {

constexpr char kCannotRead[] = "cannot read";
constexpr char kCannotWrite[] = "cannot write";
// How much of a text is looked at to tell whether it is binary.
constexpr std::uint64_t kBinaryProbe = std::uint64_t{512} * 1024;

// The input: standard input, or a file of our own.
struct TInput {
  files::TFileDescriptor owned;
  int fd = STDIN_FILENO;
  std::optional<struct stat> status;  // unknown when fstat fails
};

[[noreturn]] void ThrowCannotRead(const std::string& path, int errno_value) {
  throw TFileFailure(
      std::string(kCannotRead) + " " + InputLabel(path) + ": " + std::strerror(errno_value),
      errno_value);
}

// `extra_flags` may add O_NONBLOCK, so that a FIFO put in place of a file does not block.
TInput OpenInput(const std::string& path, int extra_flags = 0) {
  TInput input;
  if (path != "-") {
    input.owned = files::TFileDescriptor(
        files::OpenRepeating(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | extra_flags));
    if (!input.owned) ThrowCannotRead(path, errno);
    input.fd = input.owned.Get();
  }
  struct stat status {};
  if (::fstat(input.fd, &status) == 0) input.status = status;
  return input;
}

bool IsRegularFile(const TInput& input) { return input.status && S_ISREG(input.status->st_mode); }

// Whether the standard stream on `fd` is the file being read, so that writing it would change
// the input.
bool StreamIsInput(int fd, const TInput& input) {
  struct stat output {};
  return IsRegularFile(input) && ::fstat(fd, &output) == 0 &&
         files::SameFile(output, *input.status);
}

// The standard stream an output path stands for: standard output for "-", and standard output
// or error for another name of the regular file they are open on (/dev/stdout, /dev/fd/2,
// /proc/self/fd/1, the file's own name). Such a file is written through the open stream, as
// the shell's redirection asks, never replaced under the shell's feet. -1 for anything else.
int StreamNamed(const std::string& path) {
  if (path == "-") return STDOUT_FILENO;
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && files::SameFile(stream, named)) return fd;
  }
  return -1;
}

// The directory of a file path, for a spool on the same file system; empty for a stream.
std::string DirectoryOf(const std::string& path) {
  return path == "-" ? std::string() : files::SplitPath(path).directory;
}

// Converts the whole input into `write`, whose failures are the output's. The first
// kBinaryProbe bytes read are looked at for a NUL byte, as grep and dos2unix tell binary files,
// before anything of them is written; the same bytes are looked at whether the input comes from
// a file or in the smaller pieces of a pipe. `also_read`, if given, gets each block as it was
// read.
void Stream(const TInput& input, const std::string& input_path, const std::string& output_label,
            const TConversionSettings& settings, bool in_place, const TBlockSink& write,
            const TBlockSink& also_read = {}) {
  const std::string input_label = InputLabel(input_path);
  std::optional<TProgressMeter> meter;
  if (IsRegularFile(input)) {
    // Read-ahead in big steps; the data are read once and never again.
    ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto size = static_cast<std::uint64_t>(input.status->st_size);
    if (settings.progress_terminal != nullptr && size > kProgressThreshold) {
      meter.emplace(settings.progress_terminal, input_label, size);
    }
  }
  // How many of the first bytes read are known to hold no NUL byte; kBinaryProbe once judged.
  std::uint64_t clean = settings.force ? kBinaryProbe : 0;
  const auto look_at = [&](std::string_view block) {
    block = block.substr(0, static_cast<std::size_t>(kBinaryProbe - clean));
    if (std::memchr(block.data(), '\0', block.size()) == nullptr) {
      clean += block.size();
      return;
    }
    clean = kBinaryProbe;
    if (in_place) {
      throw TFileFailure("skipping binary file " + input_label + " (--force converts it)");
    }
    if (settings.warn) settings.warn("warning: " + input_label + " looks like a binary file");
  };
  const auto write_output = [&](std::string_view block) {
    Concerning(kCannotWrite, output_label, [&] { write(block); });
  };
  const auto report_read = [&](std::string_view block, std::uint64_t bytes_read) {
    if (clean < kBinaryProbe) look_at(block);
    if (also_read) also_read(block);
    if (meter) meter->Update(bytes_read);
  };
  Concerning(kCannotRead, input_label, [&] {
    if (settings.sentences) {
      ConvertSentences(input.fd, settings.style, *settings.sentences, kSentenceBlockSize,
                       write_output, report_read);
    } else {
      ConvertStream(input.fd, settings.style, kDefaultBlockSize, write_output, report_read);
    }
  });
}

std::unique_ptr<files::TOutputFile> OpenOutput(const std::string& path, const TInput& input,
                                               const TConversionSettings& settings,
                                               const files::TOutputOptions& options = {}) {
  auto output = Concerning(kCannotWrite, OutputLabel(path),
                           [&] { return std::make_unique<files::TOutputFile>(path, options); });
  if (settings.keep_date && input.status) output->KeepModificationTime(input.status->st_mtim);
  return output;
}

}  // namespace

void ConvertFile(const std::string& input_path, const std::string& output_path,
                 const TConversionSettings& settings) {
  const TInput input = OpenInput(input_path);
  const std::string output_label = OutputLabel(output_path);
  const int stream = StreamNamed(output_path);
  const auto write_stream = [stream](std::string_view block) { files::WriteBlock(stream, block); };
  if (stream < 0) {
    const auto output = OpenOutput(output_path, input, settings);
    Stream(input, input_path, output_label, settings, false,
           [&](std::string_view block) { output->Append(block); });
    Concerning(kCannotWrite, output_label, [&] { output->Commit(); });
  } else if (!StreamIsInput(stream, input)) {
    Stream(input, input_path, output_label, settings, false, write_stream);
  } else if ((::fcntl(stream, F_GETFL) & O_APPEND) == 0) {
    // "splitta-cli f > f": the shell has emptied the file before we could read it; with
    // "1<> f" the text would overwrite itself as it is read.
    throw TFileFailure(InputLabel(input_path) + ": input file is output file");
  } else {
    // "splitta-cli f >> f": the text is read whole before its conversion is appended.
    std::optional<files::TSpoolFile> spool;
    Concerning(kCannotWrite, output_label, [&] { spool.emplace(DirectoryOf(input_path)); });
    Stream(input, input_path, output_label, settings, false,
           [&](std::string_view block) { spool->Append(block); });
    Concerning(kCannotWrite, output_label, [&] {
      spool->Check();
      spool->CopyTo(write_stream);
    });
  }
}

std::unique_ptr<files::TOutputFile> ConvertFileInPlace(const std::string& path,
                                                       const TConversionSettings& settings,
                                                       files::TReplacementBatch& batch) {
  const std::string not_regular = "skipping " + InputLabel(path) + ": not a regular file";
  // Looked at before it is opened: opening a device or a FIFO can block or have effects.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) ThrowCannotRead(path, errno);
  if (!S_ISREG(status.st_mode)) throw TFileFailure(not_regular);
  // A file named again, or through another link, is converted anew from its first conversion,
  // once that is in place: converting is the same the second time.
  if (batch.Holds(status)) batch.Publish();
  // It may have been swapped for something else in between; a regular file reads the same
  // with O_NONBLOCK.
  const TInput input = OpenInput(path, O_NONBLOCK);
  // Files of proc or sysfs look regular, but each write to one is a command.
  if (!IsRegularFile(input) || files::ProbeFileSystem(input.fd).pseudo) {
    throw TFileFailure(not_regular);
  }
  // The file is read whole next: where its content must be compared, those are the bytes.
  auto output = OpenOutput(path, input, settings, {.batch = &batch, .old_content_follows = true});
  // A name swapped for a link between the two opens must not send this file's text elsewhere.
  if (!output->Replaces(*input.status)) {
    throw TFileFailure(std::string(kCannotWrite) + " " + OutputLabel(path) +
                       ": the file was replaced while it was opened");
  }
  Stream(
      input, path, OutputLabel(path), settings, true,
      [&](std::string_view block) { output->Append(block); },
      [&](std::string_view block) { output->ReadOldContent(block); });
  Concerning(kCannotWrite, OutputLabel(path), [&] { output->Seal(); });
  return output;
}

}  // namespace splitta::cli
