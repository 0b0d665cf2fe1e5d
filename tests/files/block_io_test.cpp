// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and writes of whole blocks through pipes that make them wait: interrupted by signals,
// or non-blocking and not ready.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "files/block_io.h"
#include "files/system_calls.h"
#include "tests/support/random_text.h"

namespace splitta::files {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlockSize = 4 * 1024 * 1024;  // many times what a pipe holds

struct TPipe {
  TPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_end = TFileDescriptor(fds[0]);
    write_end = TFileDescriptor(fds[1]);
  }
  TFileDescriptor read_end;
  TFileDescriptor write_end;
};

std::string Sample(unsigned seed) {
  std::mt19937 random(seed);
  return testing::RandomText(random, kBlockSize);
}

std::string ReadEverything(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const std::size_t got = ReadBlock(fd, buffer, sizeof buffer);
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

// A handler installed without SA_RESTART, so that a blocked read or write comes back with EINTR
// (or with the bytes it moved so far) each time the signal arrives.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

  // Sends the signal to `thread` again and again while `blocked` runs.
  static void Interrupt(pthread_t thread, const std::future<void>& blocked) {
    for (int sent = 0; sent < 40 && blocked.wait_for(5ms) != std::future_status::ready; ++sent) {
      ::pthread_kill(thread, SIGUSR1);
    }
  }

 private:
  struct sigaction previous_ {};
};

TEST(BlockIoTest, InterruptedWriteDeliversEveryByte) {
  const InterruptingSignal signal;
  TPipe pipe;
  const std::string bytes = Sample(7);
  std::promise<pthread_t> writer_thread;
  auto written = std::async(std::launch::async, [&] {
    writer_thread.set_value(::pthread_self());
    // Closed however the write ends, so that the reader sees the end.
    const TFileDescriptor write_end = std::move(pipe.write_end);
    WriteBlock(write_end.Get(), bytes);
  });
  // Nobody reads yet: the writer blocks on the full pipe and is interrupted there.
  InterruptingSignal::Interrupt(writer_thread.get_future().get(), written);
  std::string got;
  auto reading = std::async(std::launch::async, [&] { got = ReadEverything(pipe.read_end.Get()); });
  written.get();
  reading.get();
  EXPECT_TRUE(got == bytes) << "got " << got.size() << " of " << bytes.size() << " bytes";
}

TEST(BlockIoTest, InterruptedReadWaitsForTheBytes) {
  const InterruptingSignal signal;
  TPipe pipe;
  std::promise<pthread_t> reader_thread;
  std::string got;
  auto reading = std::async(std::launch::async, [&] {
    reader_thread.set_value(::pthread_self());
    got = ReadEverything(pipe.read_end.Get());
  });
  // Nothing to read yet: the reader blocks on the empty pipe and is interrupted there.
  const pthread_t reader = reader_thread.get_future().get();
  for (int sent = 0; sent < 20; ++sent) {
    std::this_thread::sleep_for(5ms);
    ::pthread_kill(reader, SIGUSR1);
  }
  WriteBlock(pipe.write_end.Get(), "late bytes");
  pipe.write_end.Close();
  reading.get();
  EXPECT_EQ(got, "late bytes");
}

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A non-blocking descriptor that is not ready must be waited for, not asked again and again:
// while the other side sleeps, the waiting thread uses next to no processor time. (Asking in a
// loop uses all of it, several times this bound even on a busy machine.)
constexpr auto kOtherSideSleeps = 600ms;
constexpr double kMostCpuWhileWaiting = 0.15;

TEST(BlockIoTest, NonBlockingWriteWaitsWithoutSpinning) {
  TPipe pipe;
  ASSERT_EQ(::fcntl(pipe.write_end.Get(), F_SETFL, O_NONBLOCK), 0);
  const std::string bytes = Sample(8);
  double cpu_seconds = 0;
  auto written = std::async(std::launch::async, [&] {
    const TFileDescriptor write_end = std::move(pipe.write_end);
    const double start = ThreadCpuSeconds();
    WriteBlock(write_end.Get(), bytes);
    cpu_seconds = ThreadCpuSeconds() - start;
  });
  std::this_thread::sleep_for(kOtherSideSleeps);
  const std::string got = ReadEverything(pipe.read_end.Get());
  written.get();
  EXPECT_TRUE(got == bytes);
  EXPECT_LT(cpu_seconds, kMostCpuWhileWaiting);
}

TEST(BlockIoTest, NonBlockingReadWaitsWithoutSpinning) {
  TPipe pipe;
  ASSERT_EQ(::fcntl(pipe.read_end.Get(), F_SETFL, O_NONBLOCK), 0);
  double cpu_seconds = 0;
  std::string got;
  auto reading = std::async(std::launch::async, [&] {
    const double start = ThreadCpuSeconds();
    got = ReadEverything(pipe.read_end.Get());
    cpu_seconds = ThreadCpuSeconds() - start;
  });
  std::this_thread::sleep_for(kOtherSideSleeps);
  WriteBlock(pipe.write_end.Get(), "after a while");
  pipe.write_end.Close();
  reading.get();
  EXPECT_EQ(got, "after a while");
  EXPECT_LT(cpu_seconds, kMostCpuWhileWaiting);
}

}  // namespace
}  // namespace splitta::files
