// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/brief_wait.h"

#include <chrono>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace splitta::cli {
namespace {

// About the longest one worker waits for the other on a block of the usual size: a read or a
// write of 512 KiB takes some 50 to 150 microseconds.
constexpr auto kSpinFor = std::chrono::microseconds(200);

void Relax() {
#if defined(__x86_64__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until `done()` or until kSpinFor has passed; whether `done()` came true.
template <typename TDone>
bool SpinUntil(const TDone& done) {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned round = 0;; ++round) {
    if (done()) return true;
    Relax();
    // The clock is read only now and then: its call costs more than a pause.
    if (round % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
  }
}

}  // namespace

void TChangeSignal::AwaitChangeFrom(std::uint32_t seen) const {
  if (SpinUntil([&] { return Seen() != seen; })) return;
  count_.wait(seen, std::memory_order_acquire);
}

void TBriefLock::lock() {
  const auto take = [&] { return held_.exchange(1, std::memory_order_acquire) == 0; };
  if (take() || SpinUntil([&] { return held_.load(std::memory_order_relaxed) == 0 && take(); })) {
    return;
  }
  while (!take()) held_.wait(1, std::memory_order_relaxed);
}

}  // namespace splitta::cli
