// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace splitta::testing {

// A buffer in a mapping of its own, between two pages that cannot be accessed, flush against
// one of them: any read or write past that edge faults at once. The rest of the buffer's pages
// holds a known filler, so a write past the other edge shows in SlackIntact.
//
// This catches the masked vector loads and stores of the AVX-512 kernel, which g++'s address
// sanitizer does not look at.
class TGuardedBytes {
 public:
  enum class TFlush { kEnd, kStart };

  TGuardedBytes(std::size_t size, TFlush flush);
  // A copy of `bytes`.
  TGuardedBytes(std::string_view bytes, TFlush flush);
  ~TGuardedBytes();
  TGuardedBytes(const TGuardedBytes&) = delete;
  TGuardedBytes& operator=(const TGuardedBytes&) = delete;

  char* Data() const { return data_; }
  char* End() const { return data_ + size_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {data_, size_}; }

  // Whether the filler around the buffer, on the side away from the guard, is unchanged.
  bool SlackIntact() const;

 private:
  static constexpr char kFiller = '\xA5';

  char* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  char* usable_ = nullptr;  // the accessible pages
  std::size_t usable_size_ = 0;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace splitta::testing
