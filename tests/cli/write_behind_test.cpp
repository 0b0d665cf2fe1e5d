// The writer thread: what reaches the sink, in what order, and what happens when it fails or
// is still busy when the writer goes away.
#include "cli/write_behind.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/byte_diff.h"

namespace splitta::cli {
namespace {

constexpr std::size_t kBufferSize = 100;

struct TSinkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes of block `number`: its own pattern, so that a block cut short, mixed with another,
// written twice or left out shows.
std::string BlockBytes(std::size_t number, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((number * 31 + k) % 251);
  return bytes;
}

// Sizes from one byte to a whole buffer.
std::size_t BlockSize(std::size_t number) { return 1 + number * 37 % kBufferSize; }

void SubmitBlock(TWriteBehind& writer, std::size_t number) {
  const std::string bytes = BlockBytes(number, BlockSize(number));
  std::memcpy(writer.NextBuffer(), bytes.data(), bytes.size());
  writer.Submit(bytes.size());
}

// Keeps a copy of every block it is given, and the thread it was given on. Fails on block
// `fail_at` when set.
class TRecordingSink {
 public:
  explicit TRecordingSink(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}

  TBlockSink Sink() {
    return [this](std::string_view block) {
      const std::lock_guard lock(mutex_);
      blocks_.emplace_back(block);
      threads_.push_back(std::this_thread::get_id());
      if (blocks_.size() == fail_at_ + 1) throw TSinkFailure("sink failed");
    };
  }

  std::vector<std::string> Blocks() const {
    const std::lock_guard lock(mutex_);
    return blocks_;
  }
  std::vector<std::thread::id> Threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  const std::size_t fail_at_;
  mutable std::mutex mutex_;
  std::vector<std::string> blocks_;
  std::vector<std::thread::id> threads_;
};

// The blocks seen, checked one by one against blocks 0, 1, ... as they were submitted.
void ExpectFirstBlocks(const std::vector<std::string>& seen) {
  for (std::size_t number = 0; number < seen.size(); ++number) {
    ASSERT_TRUE(testing::SameBytes(BlockBytes(number, BlockSize(number)), seen[number]))
        << "block " << number;
  }
}

TEST(WriteBehindTest, ManyBlocksArriveWholeAndInOrderOnAnotherThread) {
  constexpr std::size_t kBlocks = 3000;
  TRecordingSink sink;
  {
    TWriteBehind writer(sink.Sink(), kBufferSize);
    for (std::size_t number = 0; number < kBlocks; ++number) SubmitBlock(writer, number);
    writer.Finish();
    // Finish returns only when all of them are written.
    EXPECT_EQ(sink.Blocks().size(), kBlocks);
  }
  const std::vector<std::string> seen = sink.Blocks();
  ASSERT_EQ(seen.size(), kBlocks);
  ExpectFirstBlocks(seen);
  const std::vector<std::thread::id> threads = sink.Threads();
  for (const std::thread::id thread : threads) {
    ASSERT_NE(thread, std::this_thread::get_id());
    ASSERT_EQ(thread, threads.front());
  }
}

TEST(WriteBehindTest, FinishWithNothingSubmittedReturns) {
  TRecordingSink sink;
  TWriteBehind writer(sink.Sink(), kBufferSize);
  writer.Finish();
  EXPECT_TRUE(sink.Blocks().empty());
}

// The sink fails on the third block while more keep coming: the converting side learns of it
// at the latest when it needs a buffer that the sink still holds.
TEST(WriteBehindTest, SinkFailureIsThrownFromNextBufferAndEndsTheWrites) {
  constexpr std::size_t kFailAt = 2;
  TRecordingSink sink(kFailAt);
  auto writer = std::make_unique<TWriteBehind>(sink.Sink(), kBufferSize);
  std::size_t submitted = 0;
  try {
    for (; submitted < 50; ++submitted) SubmitBlock(*writer, submitted);
    FAIL() << "NextBuffer never threw";
  } catch (const TSinkFailure& failure) {
    EXPECT_STREQ(failure.what(), "sink failed");
  }
  EXPECT_GT(submitted, kFailAt);
  EXPECT_THROW(writer->Finish(), TSinkFailure);
  writer.reset();

  // Nothing after the failed block, even though later ones were submitted.
  const std::vector<std::string> seen = sink.Blocks();
  EXPECT_EQ(seen.size(), kFailAt + 1);
  ExpectFirstBlocks(seen);
}

TEST(WriteBehindTest, SinkFailureOnTheLastBlockIsThrownFromFinish) {
  for (const std::size_t blocks : {1u, 3u}) {
    TRecordingSink sink(blocks - 1);
    TWriteBehind writer(sink.Sink(), kBufferSize);
    // No block fails before the last one is submitted, so these cannot throw.
    for (std::size_t number = 0; number < blocks; ++number) SubmitBlock(writer, number);
    try {
      writer.Finish();
      FAIL() << "Finish did not throw after " << blocks << " blocks";
    } catch (const TSinkFailure& failure) {
      EXPECT_STREQ(failure.what(), "sink failed");
    }
    EXPECT_EQ(sink.Blocks().size(), blocks);
  }
}

// A sink that blocks on its first block until the test lets it go.
class TSlowSink {
 public:
  TBlockSink Sink() {
    return [this](std::string_view block) {
      std::unique_lock lock(mutex_);
      blocks_.emplace_back(block);
      if (blocks_.size() == 1) {
        entered_.set_value();
        released_.wait(lock, [this] { return release_; });
      }
    };
  }
  void WaitUntilEntered() { entered_future_.wait(); }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  std::vector<std::string> Blocks() {
    const std::lock_guard lock(mutex_);
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::promise<void> entered_;
  std::future<void> entered_future_ = entered_.get_future();
  std::vector<std::string> blocks_;
};

// The writer goes away while the sink is busy and every buffer holds a block: the destructor
// waits for the block being written and then stops. Whether the blocks behind it are written
// depends on whether the sink or the destructor gets there first; either way they arrive whole
// and in order, and nothing hangs.
TEST(WriteBehindTest, DestructorBehindASlowSinkWithBlocksPending) {
  TSlowSink sink;
  auto writer = std::make_unique<TWriteBehind>(sink.Sink(), kBufferSize);
  for (std::size_t number = 0; number < 3; ++number) SubmitBlock(*writer, number);
  sink.WaitUntilEntered();

  std::thread destroyer([&writer] { writer.reset(); });
  sink.Release();
  destroyer.join();

  const std::vector<std::string> seen = sink.Blocks();
  EXPECT_GE(seen.size(), 1u);
  EXPECT_LE(seen.size(), 3u);
  ExpectFirstBlocks(seen);
}

}  // namespace
}  // namespace splitta::cli
