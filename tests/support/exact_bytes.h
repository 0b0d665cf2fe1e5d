// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

namespace splitta::testing {

// A copy of some bytes in a heap block of exactly their size, with no terminating zero behind
// them, so that the address sanitizer reports any read past their end.
class TExactBytes {
 public:
  explicit TExactBytes(std::string_view bytes)
      : bytes_(std::make_unique_for_overwrite<char[]>(bytes.size())), size_(bytes.size()) {
    if (size_ != 0) std::memcpy(bytes_.get(), bytes.data(), size_);
  }

  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

}  // namespace splitta::testing
