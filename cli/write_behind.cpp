/*
 * Two running counts under one mutex tie the converting thread to the writing thread: Submit
 * raises submitted_, WriteBlocks raises written_, and either count modulo kBuffers gives the slot.
 * The caller alternates NextBuffer and Submit, then calls Finish before destruction if no block
 * may be lost. Both threads wait on the same condition variable, each with its own predicate.
 */
#include "cli/write_behind.h"

#include <string_view>
#include <utility>

namespace splitta::cli {

TWriteBehind::TWriteBehind(TBlockSink sink, std::size_t buffer_size)
    : sink_(std::move(sink)),
      buffers_(MakeBuffers(buffer_size)),
      thread_([this] { WriteBlocks(); }) {}

std::array<std::unique_ptr<char[]>, TWriteBehind::kBuffers> TWriteBehind::MakeBuffers(
    std::size_t size) {
  std::array<std::unique_ptr<char[]>, kBuffers> buffers;
  // Left untouched until used, so a small input costs no more than its own pages.
  for (auto& buffer : buffers) buffer = std::make_unique_for_overwrite<char[]>(size);
  return buffers;
}

TWriteBehind::~TWriteBehind() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Ready>
void TWriteBehind::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
  changed_.wait(lock, [&] { return failure_ || ready(); });
  if (failure_) std::rethrow_exception(failure_);
}

char* TWriteBehind::NextBuffer() {
  std::unique_lock lock(mutex_);
  // With submitted_ 4 and written_ 2, slots 2 and 0 are taken and slot 4 % 3 = 1 is free. At a
  // difference of 3 the next slot still holds an unwritten block.
  WaitFor(lock, [this] { return submitted_ - written_ < kBuffers; });
  return buffers_[submitted_ % kBuffers].get();
}

void TWriteBehind::Submit(std::size_t size) {
  {
    const std::lock_guard lock(mutex_);
    sizes_[submitted_ % kBuffers] = size;
    ++submitted_;
  }
  changed_.notify_all();
}

void TWriteBehind::Finish() {
  std::unique_lock lock(mutex_);
  WaitFor(lock, [this] { return written_ == submitted_; });
}

void TWriteBehind::WriteBlocks() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || written_ != submitted_; });
    if (stopping_) return;
    const std::size_t index = written_ % kBuffers;
    const std::string_view block(buffers_[index].get(), sizes_[index]);
    // The sink runs unlocked so that the converting thread can go on; written_ has not moved yet,
    // which keeps this slot from being refilled.
    lock.unlock();
    std::exception_ptr failure;
    try {
      sink_(block);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      failure_ = failure;
    } else {
      ++written_;
    }
    changed_.notify_all();
    if (failure_) return;
  }
}

}  // namespace splitta::cli
