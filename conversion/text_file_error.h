#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace splitta::conversion {

// The I/O error code that a failed system call with this errno value stands for.
std::uint16_t IoErrorCodeOf(int errno_value);

// The fixed message text of an I/O error code ("File not found", "Disk Full", ...).
std::string IoErrorText(std::uint16_t code);

// The failure of a file step: its I/O error code and the message text of that code.
class TextFileError : public std::runtime_error {
 public:
  explicit TextFileError(std::uint16_t code);

  std::uint16_t Code() const noexcept { return code_; }
  // The whole message the user sees; also what what() returns.
  const char* Text() const noexcept { return what(); }

 private:
  std::uint16_t code_;
};

}  // namespace splitta::conversion
