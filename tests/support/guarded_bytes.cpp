// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/guarded_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace splitta::testing {

// Maps whole pages with an inaccessible page on each side and places the buffer at one end of the
// usable part. The rest is filled with a known byte, which SlackIntact later checks. With
// 4096-byte pages and a size of 5000, 8192 bytes are usable and 16384 mapped; kEnd puts the data
// 3192 bytes in, its end touching the guard. A size of 0 still gets one usable page.
TGuardedBytes::TGuardedBytes(std::size_t size, TFlush flush) : size_(size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  usable_size_ = std::max<std::size_t>(1, (size + page - 1) / page) * page;
  mapping_size_ = usable_size_ + 2 * page;
  void* const mapping =
      ::mmap(nullptr, mapping_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::runtime_error("cannot map a guarded buffer");
  mapping_ = static_cast<char*>(mapping);
  usable_ = mapping_ + page;
  if (::mprotect(usable_, usable_size_, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(mapping_, mapping_size_);
    throw std::runtime_error("cannot open a guarded buffer for use");
  }
  std::memset(usable_, kFiller, usable_size_);
  data_ = flush == TFlush::kEnd ? usable_ + usable_size_ - size : usable_;
}

TGuardedBytes::TGuardedBytes(std::string_view bytes, TFlush flush)
    : TGuardedBytes(bytes.size(), flush) {
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

TGuardedBytes::~TGuardedBytes() { ::munmap(mapping_, mapping_size_); }

bool TGuardedBytes::SlackIntact() const {
  const auto filler = [](char byte) { return byte == kFiller; };
  // One of the two ranges is empty: the second for kEnd, the first for kStart.
  return std::all_of(usable_, data_, filler) &&
         std::all_of(data_ + size_, usable_ + usable_size_, filler);
}

}  // namespace splitta::testing
