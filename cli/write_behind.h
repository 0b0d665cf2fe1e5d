#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/stream_conversion.h"

namespace splitta::cli {

// Writes converted blocks on a thread of its own, so that writing one block overlaps with
// reading and converting the next ones. The blocks live in a small ring of buffers owned here
// and reach the sink whole and in order. After the sink fails it is given nothing more, and
// its failure is thrown to the converting thread from the next NextBuffer or Finish.
class TWriteBehind {
 public:
  TWriteBehind(TBlockSink sink, std::size_t buffer_size);
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;
  // Stops the thread after the block it is writing; blocks not yet written are dropped.
  ~TWriteBehind();

  // A buffer of buffer_size bytes to fill, once the sink is done with it.
  char* NextBuffer();
  // Hands the first `size` bytes of the buffer from the last NextBuffer to the sink.
  void Submit(std::size_t size);
  // Waits until every submitted block is written.
  void Finish();

 private:
  static constexpr std::size_t kBuffers = 3;

  static std::array<std::unique_ptr<char[]>, kBuffers> MakeBuffers(std::size_t size);
  void WriteBlocks() noexcept;
  // Waits (with `lock` held) until `ready` holds or the sink has failed, then throws its failure.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);

  const TBlockSink sink_;
  std::array<std::unique_ptr<char[]>, kBuffers> buffers_;
  std::array<std::size_t, kBuffers> sizes_{};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t submitted_ = 0;
  std::uint64_t written_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  // Last: the thread starts once everything above is in place.
  std::thread thread_;
};

}  // namespace splitta::cli
