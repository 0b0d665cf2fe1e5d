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
#include <vector>

#include "conversion/dot_split_stream.h"
#include "files/block_io.h"
#include "files/system_calls.h"

namespace splitta::cli {
namespace {

// Two workers, this thread and one more, share the blocks: each reads the next block (reads are
// in order, one at a time), converts it on its own, and the blocks are written in order, one at
// a time, by whichever worker is free when a block's turn comes. A worker that has converted a
// block whose turn has not come does not wait for it: it goes on to read the next block, so
// neither worker sleeps while there is work, and the write of the next block starts as soon as
// the last one ends. A worker is put to sleep and woken again only when there is nothing to
// read, convert or write; that costs as much as a short read.
//
// Each block is converted as if a "$" run were going on before it; the break that a "$" at its
// start needs after all is put in front of it when it is written, once the blocks before it are
// known.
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
        progress_(progress),
        joined_(style, kernel) {}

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
  // Blocks read and not yet written at the most: two for each worker, one converted and waiting
  // for its turn while the next is read and converted.
  static constexpr std::size_t kSlots = 4;

  // One block of input and its output, from its read to its write.
  struct TSlot {
    std::unique_ptr<char[]> input;
    std::unique_ptr<char[]> output;  // with room in front for the break a leading "$" may need
    std::size_t got = 0;
    std::size_t made = 0;
    bool converted = false;
  };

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

  // Writes the next block when its turn has come, else reads and converts another, else
  // sleeps until the other worker changes something; until nothing is left to do.
  void Work() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (CanWrite()) {
        WriteNext(lock);
      } else if (CanRead()) {
        ReadAndConvertNext(lock);
      } else if (Finished()) {
        return;
      } else {
        changed_.wait(lock);
      }
    }
  }

  // The slot of a block read and not yet written.
  TSlot& SlotOf(std::uint64_t block) { return *in_flight_[block % kSlots]; }

  bool CanWrite() {
    return !writing_ && !stopped_ && blocks_written_ < blocks_read_ &&
           SlotOf(blocks_written_).converted;
  }

  bool CanRead() const {
    return !reading_ && !reading_over_ && !stopped_ && blocks_read_ - blocks_written_ < kSlots;
  }

  // Nothing more can happen: the input is over (or a failure ended the stream), and every block
  // read is written (unless a write failed); a block still being converted is not finished.
  bool Finished() const {
    return !reading_ && !writing_ && (reading_over_ || stopped_) &&
           (stopped_ || blocks_written_ == blocks_read_);
  }

  // Called with `lock` held; returns with it held.
  void ReadAndConvertNext(std::unique_lock<std::mutex>& lock) {
    reading_ = true;
    const std::uint64_t block = blocks_read_;
    // The slot freed last, whose bytes are the likeliest to be in the cache; a new one while
    // fewer than kSlots are made.
    TSlot* slot = nullptr;
    std::unique_ptr<TSlot>* new_slot = nullptr;
    if (free_.empty()) {
      new_slot = &slots_[slots_made_++];
    } else {
      slot = free_.back();
      free_.pop_back();
    }
    lock.unlock();
    std::size_t got = 0;
    std::exception_ptr failure;
    try {
      if (new_slot != nullptr) slot = &MakeSlot(*new_slot);
      if (AwaitInput()) got = files::ReadBlock(input_fd_, slot->input.get(), block_size_);
      if (got != 0 && progress_) {
        progress_(std::string_view(slot->input.get(), got), bytes_read_ + got);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    reading_ = false;
    if (failure || got == 0) {
      if (slot != nullptr) free_.push_back(slot);
      reading_over_ = true;
      // Only the buffers of a slot could not be had, when there is no slot: the stream ends
      // before anything else happens.
      if (failure) Fail(slot != nullptr ? ReadStep(block) : 0, failure);
      changed_.notify_all();
      return;
    }
    ++blocks_read_;
    bytes_read_ += got;
    in_flight_[block % kSlots] = slot;
    slot->got = got;
    slot->converted = false;
    // The other worker may read the next block now.
    changed_.notify_all();
    lock.unlock();

    conversion::TDotSplitStream stream(style_, kernel_);
    slot->made = stream.Feed(std::string_view(slot->input.get(), got),
                             slot->output.get() + line_break_.size());

    lock.lock();
    slot->converted = true;
    changed_.notify_all();
  }

  // Makes a slot's buffers, outside the lock; `slot` is taken for this call only.
  TSlot& MakeSlot(std::unique_ptr<TSlot>& slot) {
    auto made = std::make_unique<TSlot>();
    made->input = std::make_unique_for_overwrite<char[]>(block_size_);
    made->output = std::make_unique_for_overwrite<char[]>(
        line_break_.size() + conversion::TDotSplitStream(style_).MaxOutputSize(block_size_));
    slot = std::move(made);
    return *slot;
  }

  // Called with `lock` held; returns with it held.
  void WriteNext(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    const std::uint64_t block = blocks_written_;
    TSlot& slot = SlotOf(block);
    lock.unlock();
    // Only this worker runs from here until the next block's write may start.
    const std::string_view raw(slot.input.get(), slot.got);
    char* const converted = slot.output.get() + line_break_.size();
    std::string_view result(converted, slot.made);
    const std::string_view lead = joined_.BreakBeforeBlock(raw);
    if (!lead.empty()) {
      char* const with_break = converted - lead.size();
      std::memcpy(with_break, lead.data(), lead.size());
      result = {with_break, slot.made + lead.size()};
    }
    std::exception_ptr failure;
    try {
      // A block of nothing but CR and LF makes no output.
      if (!result.empty()) write_(result);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    if (failure) {
      Fail(WriteStep(block), failure);
    } else {
      ++blocks_written_;
      free_.push_back(&slot);
    }
    changed_.notify_all();
  }

  // Waits until the input has something to read, or until a failure ends the stream: an input
  // that stays idle (a pipe from a slow program, "tail -f") must not keep a failed write from
  // being reported. False when the stream has ended. A regular file never keeps a read waiting,
  // so it is read without asking.
  bool AwaitInput() {
    if (input_is_regular_) return !stopped_;
    pollfd waits[] = {{input_fd_, POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    files::PollRepeating(waits, 2, -1);
    return waits[1].revents == 0 && !stopped_;
  }

  // Called with the lock held. A write failure, or buffers that could not be had, stop the
  // stream; a read failure ends the input, and the blocks before it are still written.
  void Fail(std::uint64_t step, std::exception_ptr failure) {
    if (!failure_ || step < failure_step_) {
      failure_ = std::move(failure);
      failure_step_ = step;
    }
    if (step % 2 == 1 || step == 0) {
      stopped_ = true;
      // A read that waits for input gives up.
      const std::uint64_t one = 1;
      [[maybe_unused]] const bool woken = ::write(wake_.Get(), &one, sizeof one) == sizeof one;
    }
  }

  const int input_fd_;
  const bool input_is_regular_ = IsRegularFile(input_fd_);
  const conversion::TLineEndStyle style_;
  const conversion::TKernel& kernel_;
  const std::string_view line_break_;
  const std::size_t block_size_;
  const TBlockSink& write_;
  const TProgressReport& progress_;

  // Made readable when the stream stops, to end a wait for input.
  const files::TFileDescriptor wake_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  // Puts the blocks together in order; belongs to the worker that writes.
  conversion::TDotSplitStream joined_;

  // Guards everything below but the slots' bytes, which belong to the worker that reads,
  // converts or writes them.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<TSlot> slots_[kSlots];
  std::size_t slots_made_ = 0;
  std::vector<TSlot*> free_;       // the slots not in use, the one freed last at the back
  TSlot* in_flight_[kSlots] = {};  // by block number: the blocks read, not yet written
  bool reading_ = false;
  bool writing_ = false;
  std::atomic<bool> reading_over_ = false;
  std::atomic<bool> stopped_ = false;  // read without the lock by a read that waits for input
  std::uint64_t blocks_read_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t blocks_written_ = 0;
  std::exception_ptr failure_;
  std::uint64_t failure_step_ = 0;
};

}  // namespace

std::uint64_t ConvertStream(int input_fd, conversion::TLineEndStyle style, std::size_t block_size,
                            const TBlockSink& write, const TProgressReport& progress,
                            const conversion::TKernel& kernel) {
  return TStreamWorkers(input_fd, style, block_size, write, progress, kernel).Run();
}

}  // namespace splitta::cli
