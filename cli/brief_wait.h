// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

// The two workers of a stream wait for each other for tens of microseconds at a time: for the
// other's read to end, or for its write. Going to sleep and being woken costs about as much (two
// system calls, and on a virtual machine the wake-up of an idle processor), so a waiter here
// first spins for a while and sleeps only when the wait goes on.
namespace splitta::cli {

// A count that goes up at every change another thread should look at.
class TChangeSignal {
 public:
  std::uint32_t Seen() const { return count_.load(std::memory_order_acquire); }

  // Returns once the count is no longer `seen`.
  void AwaitChangeFrom(std::uint32_t seen) const;

  void Signal() {
    count_.fetch_add(1, std::memory_order_acq_rel);
    count_.notify_all();
  }

 private:
  // 32 bits: the width that waits and wakes without a lock of the standard library's own.
  std::atomic<std::uint32_t> count_ = 0;
};

// A lock held for the length of one read; meets the standard library's Lockable.
class TBriefLock {
 public:
  void lock();
  void unlock() {
    held_.store(0, std::memory_order_release);
    held_.notify_one();
  }

 private:
  std::atomic<std::uint32_t> held_ = 0;
};

}  // namespace splitta::cli
