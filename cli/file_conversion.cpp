#include "cli/file_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cli/file_failure.h"
#include "cli/progress_meter.h"
#include "cli/stream_conversion.h"
#include "conversion/block_io.h"
#include "conversion/file_descriptor.h"
#include "conversion/output_file.h"
#include "conversion/spool_file.h"

namespace splitta::cli {
namespace {

constexpr char kNotRegularFile[] = "Not a regular file";

// The input: standard input, or a file of our own.
struct TInput {
  conversion::TFileDescriptor owned;
  int fd = STDIN_FILENO;
  std::optional<struct stat> status;  // unknown when fstat fails
};

// `extra_flags` may add O_NONBLOCK, so that a FIFO put in place of a file does not block.
TInput OpenInput(const std::string& path, int extra_flags = 0) {
  TInput input;
  if (path != "-") {
    input.owned = conversion::TFileDescriptor(
        conversion::OpenRepeating(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | extra_flags));
    if (!input.owned) throw TFileFailure(InputLabel(path), conversion::IoErrorCodeOf(errno));
    input.fd = input.owned.Get();
  }
  struct stat status {};
  if (::fstat(input.fd, &status) == 0) input.status = status;
  return input;
}

bool IsRegularFile(const TInput& input) { return input.status && S_ISREG(input.status->st_mode); }

// Whether standard output is the file being read, so that writing it would change the input.
bool StandardOutputIsInput(const TInput& input) {
  struct stat output {};
  return input.status && ::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) &&
         output.st_dev == input.status->st_dev && output.st_ino == input.status->st_ino;
}

// The directory of a file path, for a spool on the same file system; empty for a stream.
std::string DirectoryOf(const std::string& path) {
  if (path == "-") return {};
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void Convert(const TInput& input, const std::string& input_path, const std::string& output_path,
             conversion::TLineEndStyle style, std::FILE* progress_terminal) {
  const std::string input_label = InputLabel(input_path);
  const std::string output_label = OutputLabel(output_path);

  std::optional<TProgressMeter> meter;
  if (IsRegularFile(input)) {
    // Read-ahead in big steps; the data are read once and never again.
    ::posix_fadvise(input.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto size = static_cast<std::uint64_t>(input.status->st_size);
    if (progress_terminal != nullptr && size > kProgressThreshold) {
      meter.emplace(progress_terminal, input_label, size);
    }
  }
  TProgressReport progress;
  if (meter) progress = [&meter](std::uint64_t done) { meter->Update(done); };

  // Read failures are the input's; every step of the output names the output.
  const auto convert_into = [&](const auto& write) {
    Concerning(input_label, [&] {
      ConvertStream(
          input.fd, style, kDefaultBlockSize,
          [&](std::string_view block) { Concerning(output_label, [&] { write(block); }); },
          progress);
    });
  };
  const auto write_standard_output = [](std::string_view block) {
    conversion::WriteBlock(STDOUT_FILENO, block);
  };

  if (output_path == "-" && StandardOutputIsInput(input)) {
    std::optional<conversion::TSpoolFile> spool;
    Concerning(output_label, [&] { spool.emplace(DirectoryOf(input_path)); });
    convert_into([&](std::string_view block) { spool->Append(block); });
    Concerning(output_label, [&] { spool->CopyTo(write_standard_output); });
  } else if (output_path == "-") {
    convert_into(write_standard_output);
  } else {
    std::optional<conversion::TOutputFile> output;
    Concerning(output_label, [&] { output.emplace(output_path); });
    convert_into([&](std::string_view block) { output->Append(block); });
    Concerning(output_label, [&] { output->Commit(); });
  }
}

}  // namespace

void ConvertFile(const std::string& input_path, const std::string& output_path,
                 conversion::TLineEndStyle style, std::FILE* progress_terminal) {
  Convert(OpenInput(input_path), input_path, output_path, style, progress_terminal);
}

void ConvertFileInPlace(const std::string& path, conversion::TLineEndStyle style,
                        std::FILE* progress_terminal) {
  // Looked at before it is opened: opening a device or a FIFO can block or have effects.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw TFileFailure(InputLabel(path), conversion::IoErrorCodeOf(errno));
  }
  if (!S_ISREG(status.st_mode)) throw TFileFailure(InputLabel(path), kNotRegularFile);
  // It may have been swapped for something else in between; a regular file reads the same
  // with O_NONBLOCK.
  const TInput input = OpenInput(path, O_NONBLOCK);
  if (!IsRegularFile(input)) throw TFileFailure(InputLabel(path), kNotRegularFile);
  Convert(input, path, path, style, progress_terminal);
}

}  // namespace splitta::cli
