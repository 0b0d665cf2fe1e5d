// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stream_conversion.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "conversion/dot_split_stream.h"
#include "conversion/kernels/scalar_kernel.h"
#include "files/block_io.h"
#include "files/system_calls.h"

namespace splitta::cli {
namespace {

// Two workers, this thread and one more, take turns: each reads the next block (reads are in
// order, one at a time), converts it on its own, and writes it when every block before it is
// written. So reading, converting and writing overlap on two processors, while the sink still
// gets the blocks in order, from one thread at a time.
//
// Each block is converted as if a "$" run were going on before it; the break that a "$" at its
// start needs after all is put in front of it when its turn to be written comes, once the
// blocks before it are known.
//
// Failures keep the order of the stream: reading block k comes after writing block k - 1, so
// when several fail, the first of them in that order is thrown, after every block before it
// has been written.
class TStreamWorkers {
 public:
  TStreamWorkers(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                 const TBlockSink& write, const TProgressReport& progress,
                 const conversion::TKernel& kernel)
      : input_fd_(input_fd),
        style_(style),
        kernel_(kernel),
        line_break_(conversion::LineBreakOf(style)),
        block_size_(block_size),
        write_(write),
        progress_(progress) {}

  // Converts the whole input and returns the number of bytes read.
  std::uint64_t Run() {
    if (FitsOneBlock() || RunsOnOneProcessor()) {
      // Nothing to overlap: a second thread would only cost its start and take turns with
      // this one.
      Work();
    } else {
      std::thread other([this] { Work(); });
      Work();
      other.join();
    }
    if (failure_) std::rethrow_exception(failure_);
    write_("\n");
    return bytes_read_;
  }

 private:
  // Whether the input is a regular file that one read takes whole (a file that grows
  // meanwhile is still read to its end, only without the second worker).
  bool FitsOneBlock() const {
    struct stat status {};
    return ::fstat(input_fd_, &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) < block_size_;
  }

  // Whether this thread may run on one processor only (taskset, a container's CPU set).
  static bool RunsOnOneProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) == 1;
  }

  static bool IsRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  }

  // Where a failure stands in the stream: reading block k, or writing it.
  static std::uint64_t ReadStep(std::uint64_t block) { return 2 * block; }
  static std::uint64_t WriteStep(std::uint64_t block) { return 2 * block + 1; }

  void Work() noexcept {
    try {
      const auto input = std::make_unique_for_overwrite<char[]>(block_size_);
      // Room in front for the break a leading "$" may need.
      const auto output = std::make_unique_for_overwrite<char[]>(
          line_break_.size() + conversion::TDotSplitStream(style_).MaxOutputSize(block_size_));
      char* const converted = output.get() + line_break_.size();
      for (;;) {
        std::uint64_t block = 0;
        std::size_t got = 0;
        if (!ReadNext(input.get(), block, got)) return;

        conversion::TDotSplitStream stream(style_, kernel_);
        const std::string_view raw(input.get(), got);
        const std::size_t made = stream.Feed(raw, converted);

        if (!AwaitTurn(block)) return;
        // Only this worker runs from here until PassTurn: the blocks before are written.
        std::string_view result(converted, made);
        if (conversion::PieceBreaksBefore(raw, dollar_before_)) {
          char* const with_break = converted - line_break_.size();
          std::memcpy(with_break, line_break_.data(), line_break_.size());
          result = {with_break, made + line_break_.size()};
        }
        dollar_before_ = conversion::InDollarRunAfterPiece(raw, dollar_before_);
        try {
          // A block of nothing but CR and LF makes no output.
          if (!result.empty()) write_(result);
        } catch (...) {
          Fail(WriteStep(block), std::current_exception());
          return;
        }
        PassTurn();
      }
    } catch (...) {
      // Only buffers that could not be had: the stream ends before anything else happens.
      Fail(0, std::current_exception());
    }
  }

  // Reads the next block, if the input goes on and nothing has failed; tells its number.
  bool ReadNext(char* buffer, std::uint64_t& block, std::size_t& got) {
    const std::lock_guard lock(read_mutex_);
    if (reading_over_ || !AwaitInput()) return false;
    block = blocks_read_;
    try {
      got = files::ReadBlock(input_fd_, buffer, block_size_);
      if (got != 0) {
        ++blocks_read_;
        bytes_read_ += got;
        if (progress_) progress_(std::string_view(buffer, got), bytes_read_);
      }
    } catch (...) {
      reading_over_ = true;
      Fail(ReadStep(block), std::current_exception());
      return false;
    }
    if (got == 0) reading_over_ = true;
    return got != 0;
  }

  // Waits until the input has something to read, or until a failure ends the stream: an input
  // that stays idle (a pipe from a slow program, "tail -f") must not keep a failed write from
  // being reported. False when the stream has ended. A regular file never keeps a read waiting,
  // so it is read without asking.
  bool AwaitInput() {
    if (input_is_regular_) return !reading_over_;
    pollfd waits[] = {{input_fd_, POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    files::PollRepeating(waits, 2, -1);
    return waits[1].revents == 0 && !reading_over_;
  }

  // Waits until every block before `block` is written; false when a failure earlier in the
  // stream ends the conversion instead.
  bool AwaitTurn(std::uint64_t block) {
    std::unique_lock lock(turn_mutex_);
    turn_.wait(lock, [&] { return blocks_written_ == block || FailedBefore(WriteStep(block)); });
    return blocks_written_ == block;
  }

  void PassTurn() {
    {
      const std::lock_guard lock(turn_mutex_);
      ++blocks_written_;
    }
    turn_.notify_all();
  }

  bool FailedBefore(std::uint64_t step) const { return failure_ && failure_step_ < step; }

  void Fail(std::uint64_t step, std::exception_ptr failure) {
    {
      const std::lock_guard lock(turn_mutex_);
      if (!failure_ || step < failure_step_) {
        failure_ = std::move(failure);
        failure_step_ = step;
      }
    }
    turn_.notify_all();
    // No block after a failure is read, and a read that waits for input gives up.
    reading_over_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const bool woken = ::write(wake_.Get(), &one, sizeof one) == sizeof one;
  }

  const int input_fd_;
  const bool input_is_regular_ = IsRegularFile(input_fd_);
  const conversion::TLineEndStyle style_;
  const conversion::TKernel& kernel_;
  const std::string_view line_break_;
  const std::size_t block_size_;
  const TBlockSink& write_;
  const TProgressReport& progress_;

  // Made readable by the first failure, to end a wait for input.
  const files::TFileDescriptor wake_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  std::mutex read_mutex_;  // held by the worker that reads, never by one that waits to write
  std::atomic<bool> reading_over_ = false;
  std::uint64_t blocks_read_ = 0;
  std::uint64_t bytes_read_ = 0;

  std::mutex turn_mutex_;
  std::condition_variable turn_;
  std::uint64_t blocks_written_ = 0;
  std::exception_ptr failure_;
  std::uint64_t failure_step_ = 0;
  // Whether the last byte joined so far is a "$"; true before the first, whose "$" gets no
  // break. Used by the worker whose turn it is.
  bool dollar_before_ = true;
};

}  // namespace

std::uint64_t ConvertStream(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                            const TBlockSink& write, const TProgressReport& progress,
                            const conversion::TKernel& kernel) {
  return TStreamWorkers(input_fd, style, block_size, write, progress, kernel).Run();
}

}  // namespace splitta::cli
