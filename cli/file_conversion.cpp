#include "cli/file_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cli/file_failure.h"
#include "cli/progress_meter.h"
#include "cli/spool_file.h"
#include "cli/stream_conversion.h"
#include "conversion/block_io.h"
#include "conversion/file_descriptor.h"
#include "conversion/replacement_file.h"

namespace splitta::cli {
namespace {

// Where the converted bytes go: standard output, or a file replaced once complete.
class TOutput {
 public:
  explicit TOutput(const std::string& path) : label_(OutputLabel(path)) {
    if (path != "-") Concerning(label_, [&] { file_.emplace(path); });
  }

  void Append(std::string_view block) {
    Concerning(label_, [&] {
      if (file_) {
        file_->Append(block);
      } else {
        conversion::WriteBlock(STDOUT_FILENO, block);
      }
    });
  }

  void Commit() {
    if (file_) Concerning(label_, [&] { file_->Commit(); });
  }

 private:
  std::string label_;
  std::optional<conversion::TReplacementFile> file_;
};

// The input: standard input, or a file of our own.
struct TInput {
  conversion::TFileDescriptor owned;
  int fd = STDIN_FILENO;
  std::optional<struct stat> status;  // unknown when fstat fails
};

TInput OpenInput(const std::string& path) {
  TInput input;
  if (path != "-") {
    input.owned =
        conversion::TFileDescriptor(conversion::OpenRepeating(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.owned) throw TFileFailure(InputLabel(path), conversion::IoErrorCodeOf(errno));
    input.fd = input.owned.Get();
  }
  struct stat status {};
  if (::fstat(input.fd, &status) == 0) input.status = status;
  return input;
}

bool IsRegularFile(const TInput& input) { return input.status && S_ISREG(input.status->st_mode); }

// Whether writing the output would change the file being read.
bool OutputIsInput(const TInput& input, const std::string& output_path) {
  if (!input.status) return false;
  struct stat output {};
  const int found =
      output_path == "-" ? ::fstat(STDOUT_FILENO, &output) : ::stat(output_path.c_str(), &output);
  return found == 0 && output.st_dev == input.status->st_dev &&
         output.st_ino == input.status->st_ino;
}

}  // namespace

void ConvertFile(const std::string& input_path, const std::string& output_path,
                 conversion::TLineEndStyle style, std::FILE* progress_terminal) {
  const std::string input_label = InputLabel(input_path);
  const std::string output_label = OutputLabel(output_path);
  const TInput input = OpenInput(input_path);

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

  // Read failures are the input's; the sinks name their own file.
  const auto convert_into = [&](const TBlockSink& write) {
    Concerning(input_label,
               [&] { ConvertStream(input.fd, style, kDefaultBlockSize, write, progress); });
  };

  if (OutputIsInput(input, output_path)) {
    const std::string near_path = output_path != "-" ? output_path : input_path;
    std::optional<TSpoolFile> spool;
    Concerning(output_label, [&] { spool.emplace(near_path != "-" ? near_path : ""); });
    convert_into(
        [&](std::string_view block) { Concerning(output_label, [&] { spool->Append(block); }); });
    TOutput output(output_path);
    Concerning(output_label, [&] {
      spool->CopyTo([&](std::string_view block) { output.Append(block); }, kDefaultBlockSize);
    });
    output.Commit();
    return;
  }

  TOutput output(output_path);
  convert_into([&](std::string_view block) { output.Append(block); });
  output.Commit();
}

}  // namespace splitta::cli
