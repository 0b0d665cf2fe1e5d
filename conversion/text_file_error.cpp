// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/text_file_error.h"

#include <cerrno>
#include <cstdio>

namespace splitta::conversion {
namespace {

// Turns failed file steps into exceptions that carry a numeric code, its message and the errno
// behind it. IoErrorCodeOf maps an errno to a code, and both TextFileError constructors get their
// message from that code through IoErrorText. ThrowIoError starts from a bare errno, while
// TextFileErrorOf looks at the problem and step of a files::TFileError before it falls back on the
// errno.
constexpr std::uint16_t kDiskFull = 101;

}  // namespace

// Several errnos share one code (EACCES and EROFS both give 5), so the errno cannot be had back
// from the code; that is why TextFileError keeps both.
std::uint16_t IoErrorCodeOf(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return 2;
    case ENAMETOOLONG:
      return 3;
    case ENFILE:
    case EMFILE:
      return 4;
    case EACCES:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
      return 5;
    case EBADF:
      return 6;
    case EINTR:
    case EIO:
    case EAGAIN:
    case ENOSPC:
    case EPIPE:
      return 101;
    case ENOMEM:
    case EFAULT:
      return 217;
    case EINVAL:
      return 218;
    default:
      // Every other errno stands for itself (EPERM 1, ENOTDIR 20, ELOOP 40 ...).
      return static_cast<std::uint16_t>(errno_value);
  }
}

std::string IoErrorText(std::uint16_t code) {
  switch (code) {
    case 1:
      return "Out of memory";
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "Access denied";
    case 6:
      return "Invalid file handle";
    case 15:
      return "Invalid drive specified";
    case 100:
      return "Read past end of file";
    case 101:
      return "Disk Full";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 106:
      return "Invalid input";
    case 217:
      return "Control-C hit";
    case 218:
      return "Privileged instruction";
    default:
      break;
  }
  char text[40];
  // Pads to three digits: code 20 ends in "020". A 16-bit code has at most five digits, so the
  // longest text, 30 characters and the final zero, fits the buffer.
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", static_cast<int>(code));
  return text;
}

TextFileError::TextFileError(std::uint16_t code, int system_error, diagnostics::TSourcePlace where)
    : std::runtime_error(IoErrorText(code)),
      diagnostics::TRaisePoint(where),
      code_(code),
      system_error_(system_error) {}

// Takes over the raise point of an earlier error, so that a translated error still tells where the
// first one was raised.
TextFileError::TextFileError(std::uint16_t code, int system_error,
                             const diagnostics::TRaisePoint& raised)
    : std::runtime_error(IoErrorText(code)),
      diagnostics::TRaisePoint(raised),
      code_(code),
      system_error_(system_error) {}

TextFileError TextFileErrorOf(const files::TFileError& error) {
  constexpr std::uint16_t kAccessDenied = 5;
  const auto told_as = [&](std::uint16_t code) {
    return TextFileError(code, error.SystemError(), error);
  };
  switch (error.Problem()) {
    case files::TFileProblem::kChangedMeanwhile:
    case files::TFileProblem::kLockedByAnotherProgram:
    case files::TFileProblem::kPrivilegesNotRestorable:
    case files::TFileProblem::kNotARegularFile:
      return told_as(kAccessDenied);
    case files::TFileProblem::kReadBackDiffers:
    case files::TFileProblem::kNoRoomForCopyOnWrite:
    case files::TFileProblem::kDamagedPartWay:
    case files::TFileProblem::kDirectoryNotFlushed:
      return told_as(kDiskFull);
    // Only this problem is told by its step and errno; the ones above have a fixed code whatever
    // the errno.
    case files::TFileProblem::kSystemError:
      break;
  }
  // Must come before the errno mapping: a write failing with EACCES gives 101 here, where the
  // mapping would give 5.
  if (error.Step() == files::TFileStep::kWrite) return told_as(kDiskFull);
  return told_as(IoErrorCodeOf(error.SystemError()));
}

void ThrowIoError(int errno_value, diagnostics::TSourcePlace where) {
  throw TextFileError(IoErrorCodeOf(errno_value), errno_value, where);
}

}  // namespace splitta::conversion
