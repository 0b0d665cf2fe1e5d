// SPDX-License-Identifier: GPL-3.0-or-later
// The streaming conversion against the window's path through the engine (read the joined text
// whole, split it, write it with its final LF), on random inputs cut into blocks of every size.
#include "cli/stream_conversion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "conversion/split_at_dots.h"
#include "conversion/text_file.h"
#include "files/file_error.h"
#include "files/system_calls.h"
#include "tests/support/byte_diff.h"
#include "tests/support/kernel_test.h"
#include "tests/support/random_text.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_cases.h"

namespace splitta::cli {
namespace {

using conversion::TLineEndStyle;
using enum TLineEndStyle;
constexpr TLineEndStyle kStyles[] = {lesLinux, lesWindows, lesMacOS};
// Small sizes cut "$" runs, CR LF pairs and characters at every position; the last is the
// program's own.
constexpr std::size_t kBlockSizes[] = {1, 2, 3, 5, 7, 16, 64, 1000, kDefaultBlockSize};

// An input in memory behind a file descriptor, read from its start.
files::TFileDescriptor MemoryInput(const std::string& bytes) {
  files::TFileDescriptor fd(::memfd_create("input", MFD_CLOEXEC));
  if (!fd) throw std::runtime_error("memfd_create failed");
  if (::write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::lseek(fd.Get(), 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot fill the memory input");
  }
  return fd;
}

struct TStreamed {
  std::string output;
  std::uint64_t returned = 0;
  std::vector<std::uint64_t> progress;
};

TStreamed Stream(const std::string& input, TLineEndStyle style, std::size_t block_size,
                 const conversion::TKernel& kernel = conversion::ActiveKernel()) {
  const files::TFileDescriptor fd = MemoryInput(input);
  TStreamed streamed;
  streamed.returned = ConvertStream(
      fd.Get(), style, block_size,
      [&](std::string_view block) {
        // No empty writes: each one would be a system call for nothing.
        EXPECT_FALSE(block.empty());
        streamed.output.append(block);
      },
      [&](std::string_view, std::uint64_t done) { streamed.progress.push_back(done); }, kernel);
  return streamed;
}

// A scratch directory whose output file has a second name: the engine then writes it in place
// instead of replacing it, which spares the flush to disk of a replacement, a thousand times.
class TEngineDir {
 public:
  TEngineDir() {
    testing::WriteFileBytes(dir_ / "out", "");
    if (::link((dir_ / "out").c_str(), (dir_ / "out-link").c_str()) != 0) {
      throw std::runtime_error("cannot link the output file");
    }
  }
  std::string operator/(std::string_view name) const { return dir_ / name; }

 private:
  testing::TScratchDir dir_;
};

// What the window writes for `input`, through the engine's own file steps, by the scalar
// kernel's rule.
std::string WindowOutput(const TEngineDir& dir, const std::string& input, TLineEndStyle style) {
  const conversion::TKernel& scalar = conversion::ScalarKernel();
  testing::WriteFileBytes(dir / "in", input);
  const std::string source_text = conversion::ReadJoinedText(dir / "in", scalar);
  conversion::WriteResultText(dir / "out", conversion::SplitAtDots(source_text, style, {}, scalar));
  return testing::ReadFileBytes(dir / "out");
}

// The stream runs the kernel of the test.
class StreamConversionKernelTest : public testing::TKernelTest {};

TEST_P(StreamConversionKernelTest, RandomInputsGiveTheWindowsBytesForEveryBlockSize) {
  const TEngineDir dir;
  std::mt19937 random(2718);
  for (int round = 0; round < 300; ++round) {
    // Every tenth input is long enough to span many blocks of the middle sizes.
    const std::size_t size =
        std::uniform_int_distribution<std::size_t>(0, round % 10 == 0 ? 5000 : 400)(random);
    const std::string input = testing::RandomText(random, size);
    for (const TLineEndStyle style : kStyles) {
      const std::string want = WindowOutput(dir, input, style);
      for (const std::size_t block_size : kBlockSizes) {
        ASSERT_TRUE(testing::SameBytes(want, Stream(input, style, block_size, Kernel()).output))
            << "round " << round << ", " << size << " bytes, style " << static_cast<int>(style)
            << ", blocks of " << block_size;
      }
    }
  }
}

// Inputs that the random ones might reach only rarely.
TEST_P(StreamConversionKernelTest, EdgeInputsGiveTheWindowsBytes) {
  const TEngineDir dir;
  const std::string inputs[] = {
      "",
      "\r\n\r\n\r",
      "$",
      "$$",
      "\r\n$a",
      "a$\r\n$b",
      std::string(3000, '.'),
      std::string(3000, '$') + "\n" + std::string(10, '$'),
      "\xF0\x9F\x98\x80.\xE2\x82",
  };
  for (const std::string& input : inputs) {
    for (const TLineEndStyle style : kStyles) {
      const std::string want = WindowOutput(dir, input, style);
      for (const std::size_t block_size : kBlockSizes) {
        ASSERT_TRUE(testing::SameBytes(want, Stream(input, style, block_size, Kernel()).output))
            << "input " << testing::HexBytes(input.substr(0, 16)) << ", style "
            << static_cast<int>(style) << ", blocks of " << block_size;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, StreamConversionKernelTest, testing::AllKernels(),
                         testing::KernelParamName);

TEST(StreamConversionTest, CountsAndReportsTheBytesRead) {
  const std::string input = "one.\r\ntwo$$three.\n" + std::string(100, 'x');
  const TStreamed streamed = Stream(input, lesLinux, 7);
  EXPECT_EQ(streamed.returned, input.size());
  std::vector<std::uint64_t> want;
  for (std::uint64_t done = 7; done < input.size(); done += 7) want.push_back(done);
  want.push_back(input.size());
  EXPECT_EQ(streamed.progress, want);
}

// A process that may run on one processor converts with one thread, the one that called: a
// second would only take turns with it. The bytes are the same.
TEST(StreamConversionTest, OnOneProcessorTheCallingThreadDoesAllTheWork) {
  const TEngineDir dir;
  std::mt19937 random(1);
  const std::string input = testing::RandomText(random, 20000);
  const std::string want = WindowOutput(dir, input, lesWindows);
  std::thread pinned([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = ::sched_getcpu();
    ASSERT_GE(cpu, 0);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::thread::id caller = std::this_thread::get_id();
    const files::TFileDescriptor fd = MemoryInput(input);
    std::string output;
    std::size_t writes_elsewhere = 0;
    ConvertStream(fd.Get(), lesWindows, 64, [&](std::string_view block) {
      if (std::this_thread::get_id() != caller) ++writes_elsewhere;
      output.append(block);
    });
    EXPECT_EQ(writes_elsewhere, 0u);
    EXPECT_TRUE(testing::SameBytes(want, output));
  });
  pinned.join();
}

TEST(StreamConversionTest, AFailedReadIsTheInputsFailure) {
  const testing::TScratchDir dir;
  // A directory opens for reading, but its first read fails (EISDIR).
  const files::TFileDescriptor directory(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(directory);
  try {
    ConvertStream(directory.Get(), lesLinux, 64, [](std::string_view) {});
    FAIL() << "no failure";
  } catch (const files::TFileError& error) {
    EXPECT_EQ(error.Step(), files::TFileStep::kRead);
    EXPECT_EQ(error.SystemError(), EISDIR);
  }
}

struct TSinkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Puts an open directory in place of `fd`, so that every later read of `fd` fails (EISDIR).
void MakeUnreadable(int fd, const testing::TScratchDir& dir) {
  const files::TFileDescriptor directory(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
  if (!directory || ::dup2(directory.Get(), fd) != fd) {
    throw std::runtime_error("cannot put a directory in place of the input");
  }
}

// An input whose reads fail from the first progress report on: the report comes after the
// first read and before the next one, so that next read fails whatever the threads' timing.
class TInputBrokenAfterFirstRead {
 public:
  explicit TInputBrokenAfterFirstRead(const std::string& bytes) : input_(MemoryInput(bytes)) {}

  int Fd() const { return input_.Get(); }

  TProgressReport BreakOnFirstReport() {
    return [this](std::string_view, std::uint64_t) {
      if (++reports_ == 1) MakeUnreadable(input_.Get(), dir_);
    };
  }
  int Reports() const { return reports_; }

 private:
  const testing::TScratchDir dir_;
  const files::TFileDescriptor input_;
  int reports_ = 0;
};

// The sink fails on the first block, and the read after it fails too: the sink's failure came
// first in the stream, so it is the one reported.
TEST(StreamConversionTest, AWriteFailureBeforeAFailedReadWins) {
  TInputBrokenAfterFirstRead input("One. Two$$three.\r\n" + std::string(100, 'x'));
  int writes = 0;
  const TBlockSink sink = [&](std::string_view) {
    ++writes;
    throw TSinkFailure("no room for the output");
  };
  try {
    ConvertStream(input.Fd(), lesLinux, 64, sink, input.BreakOnFirstReport());
    FAIL() << "no failure";
  } catch (const TSinkFailure& failure) {
    EXPECT_STREQ(failure.what(), "no room for the output");
  }
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(input.Reports(), 1);
}

// The same failed read after a block that is written well: the read's failure is reported,
// after the block read before it has reached the sink.
TEST(StreamConversionTest, AFailedReadAfterAWrittenBlockIsTheInputsFailure) {
  TInputBrokenAfterFirstRead input("One. Two$$three.\r\n" + std::string(100, 'x'));
  std::string written;
  const TBlockSink sink = [&](std::string_view block) { written.append(block); };
  try {
    ConvertStream(input.Fd(), lesLinux, 20, sink, input.BreakOnFirstReport());
    FAIL() << "no failure";
  } catch (const files::TFileError& error) {
    EXPECT_EQ(error.Step(), files::TFileStep::kRead);
    EXPECT_EQ(error.SystemError(), EISDIR);
  }
  // The first block, without the final LF that only a whole input gets.
  EXPECT_TRUE(testing::SameBytes("One.\n Two\n$$three.\nxx", written));
  EXPECT_EQ(input.Reports(), 1);
}

// A write failure with nothing wrong with the input passes through, and the sink gets no block
// after the one that failed, nor the final LF.
TEST(StreamConversionTest, AWriteFailureEndsTheConversion) {
  const files::TFileDescriptor fd = MemoryInput(std::string(5000, '.'));
  std::vector<std::string> blocks;
  const TBlockSink sink = [&](std::string_view block) {
    blocks.emplace_back(block);
    if (blocks.size() == 2) throw TSinkFailure("no room for the output");
  };
  EXPECT_THROW(ConvertStream(fd.Get(), lesLinux, 64, sink), TSinkFailure);
  ASSERT_EQ(blocks.size(), 2u);
  for (const std::string& block : blocks) {
    EXPECT_TRUE(testing::SameBytes(testing::Repeat(".\n", 64), block));
  }
}

// A write that fails while the other worker waits for more of an idle input (a pipe from a slow
// program, "tail -f") ends the conversion at once, not when the input next moves.
TEST(StreamConversionTest, AWriteFailureIsReportedWhileTheInputIsIdle) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const files::TFileDescriptor read_end(fds[0]);
  files::TFileDescriptor write_end(fds[1]);
  ASSERT_EQ(::write(write_end.Get(), "One block. Then nothing", 23), 23);
  const TBlockSink sink = [&](std::string_view) {
    // Time for the other worker to start waiting for the next block.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    throw TSinkFailure("no room for the output");
  };
  auto conversion = std::async(std::launch::async,
                               [&] { return ConvertStream(read_end.Get(), lesLinux, 64, sink); });
  const bool ended_in_time =
      conversion.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  write_end.Close();  // lets a conversion that hangs end, so that the test itself does not
  EXPECT_TRUE(ended_in_time) << "the failure waited for the idle input";
  EXPECT_THROW(conversion.get(), TSinkFailure);
}

// While the sink is slow, the workers read and convert ahead of it, but only a few blocks: the
// memory held stays that of a few blocks however long the input is.
TEST(StreamConversionTest, ReadsRunOnlyAFewBlocksAheadOfASlowSink) {
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kBlocks = 60;
  const files::TFileDescriptor fd = MemoryInput(std::string(kBlock * kBlocks, 'x'));
  std::atomic<std::uint64_t> blocks_read = 0;
  std::uint64_t blocks_written = 0;
  std::uint64_t most_ahead = 0;
  const TBlockSink sink = [&](std::string_view block) {
    if (block == "\n") return;  // the final LF
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++blocks_written;
    most_ahead = std::max(most_ahead, blocks_read.load() - blocks_written);
  };
  const TProgressReport progress = [&](std::string_view, std::uint64_t) { ++blocks_read; };
  ConvertStream(fd.Get(), lesLinux, kBlock, sink, progress);
  EXPECT_EQ(blocks_written, kBlocks);
  EXPECT_LE(most_ahead, 4u);
}

}  // namespace
}  // namespace splitta::cli
