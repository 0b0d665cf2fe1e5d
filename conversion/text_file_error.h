// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "diagnostics/raise_point.h"
#include "files/file_error.h"

namespace splitta::conversion {

// The I/O error code that a failed system call with this errno value stands for.
std::uint16_t IoErrorCodeOf(int errno_value);

// The fixed message text of an I/O error code ("File not found", "Disk Full", ...).
std::string IoErrorText(std::uint16_t code);

// The failure of a file step: its I/O error code and the message text of that code, which the
// window shows, and the errno value the system reported, for front ends that speak the
// system's language. It keeps the calls that led to the place where it was raised.
class TextFileError : public std::runtime_error, public diagnostics::TRaisePoint {
 public:
  // `system_error` is the errno value behind the failure, 0 when there is none.
  explicit TextFileError(std::uint16_t code, int system_error = 0,
                         diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here());
  // The same, raised where `raised` was: for a failure that stands for another one.
  TextFileError(std::uint16_t code, int system_error, const diagnostics::TRaisePoint& raised);

  std::uint16_t Code() const noexcept { return code_; }
  // The whole message the user sees; also what what() returns.
  const char* Text() const noexcept { return what(); }
  int SystemError() const noexcept { return system_error_; }

 private:
  std::uint16_t code_;
  int system_error_;
};

// Throws the failure of a system call that reported `errno_value`, raised in the caller.
[[noreturn]] void ThrowIoError(int errno_value,
                               diagnostics::TSourcePlace where = diagnostics::TSourcePlace::Here());
// The failure of a file step as the window tells it, raised where the file step failed: a
// failed write is 101 ("Disk Full") whatever the cause, as is a spool that reads back wrong or
// a directory that could not be flushed; a file that another program changed, locked, or whose
// privileges an overwrite would take is refused as an access right (5, "Access denied"); any
// other failure is the code of its errno.
TextFileError TextFileErrorOf(const files::TFileError& error);

}  // namespace splitta::conversion
