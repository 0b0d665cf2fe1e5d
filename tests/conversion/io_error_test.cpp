// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>

#include "conversion/text_file_error.h"

namespace splitta::conversion {
namespace {

// Checks the two steps that turn a failed file operation into a message: IoErrorCodeOf maps an
// errno value to a 16-bit code, and IoErrorText maps such a code to its wording. Each step has its
// own table and parameterised suite, and the second suite also builds a TextFileError from each
// code. The steps meet through the codes: ENOTDIR becomes 20 in the first table, and 20 becomes
// "Unknown Run-Time error : 020" in the second. A changed code therefore may need rows in both
// tables.
struct ErrnoCase {
  const char* name;
  int errno_value;
  std::uint16_t want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ErrnoCase& test_case, std::ostream* out) { *out << test_case.name; }

// Every row of the errno table, and some values that stand for themselves.
constexpr ErrnoCase kErrnoCases[] = {
    {"ENOENT", ENOENT, 2},       {"ENAMETOOLONG", ENAMETOOLONG, 3},
    {"ENFILE", ENFILE, 4},       {"EMFILE", EMFILE, 4},
    {"EACCES", EACCES, 5},       {"EEXIST", EEXIST, 5},
    {"EISDIR", EISDIR, 5},       {"EROFS", EROFS, 5},
    {"ENOTEMPTY", ENOTEMPTY, 5}, {"EBADF", EBADF, 6},
    {"EINTR", EINTR, 101},       {"EIO", EIO, 101},
    {"EAGAIN", EAGAIN, 101},     {"ENOSPC", ENOSPC, 101},
    {"EPIPE", EPIPE, 101},       {"ENOMEM", ENOMEM, 217},
    {"EFAULT", EFAULT, 217},     {"EINVAL", EINVAL, 218},
    {"EPERM", EPERM, 1},         {"ENXIO", ENXIO, 6},
    {"ENOTDIR", ENOTDIR, 20},    {"ETXTBSY", ETXTBSY, 26},
    {"EFBIG", EFBIG, 27},        {"ELOOP", ELOOP, 40},
    {"EDQUOT", EDQUOT, 122},
};

class IoErrorCodeOfTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(IoErrorCodeOfTest, MapsErrnoToCode) {
  EXPECT_EQ(IoErrorCodeOf(GetParam().errno_value), GetParam().want);
}

// GoogleTest wants a std::string as the suffix, hence the conversion; a repeated or
// non-alphanumeric name would be rejected.
INSTANTIATE_TEST_SUITE_P(AllRows, IoErrorCodeOfTest, ::testing::ValuesIn(kErrnoCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct TextCase {
  const char* name;
  std::uint16_t code;
  const char* want;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const TextCase& test_case, std::ostream* out) { *out << test_case.name; }

// The fallback rows cover padding (7 gives 007, while 1000 keeps its four digits), a code right
// after a known one (107 follows 106) and 65535, the largest value the 16-bit code can hold.
constexpr TextCase kTextCases[] = {
    {"OutOfMemory", 1, "Out of memory"},
    {"FileNotFound", 2, "File not found"},
    {"InvalidFilename", 3, "Invalid filename"},
    {"TooManyOpenFiles", 4, "Too many open files"},
    {"AccessDenied", 5, "Access denied"},
    {"InvalidFileHandle", 6, "Invalid file handle"},
    {"InvalidDrive", 15, "Invalid drive specified"},
    {"ReadPastEnd", 100, "Read past end of file"},
    {"DiskFull", 101, "Disk Full"},
    {"NotAssigned", 102, "File not assigned"},
    {"NotOpen", 103, "File not open"},
    {"NotOpenForInput", 104, "File not open for input"},
    {"NotOpenForOutput", 105, "File not open for output"},
    {"InvalidInput", 106, "Invalid input"},
    {"ControlC", 217, "Control-C hit"},
    {"Privileged", 218, "Privileged instruction"},
    // Every other code: the number, zero-padded to at least three digits.
    {"Zero", 0, "Unknown Run-Time error : 000"},
    {"Seven", 7, "Unknown Run-Time error : 007"},
    {"NotADirectory", 20, "Unknown Run-Time error : 020"},
    {"TextBusy", 26, "Unknown Run-Time error : 026"},
    {"Loop", 40, "Unknown Run-Time error : 040"},
    {"NeighbourOfDiskFull", 107, "Unknown Run-Time error : 107"},
    {"Quota", 122, "Unknown Run-Time error : 122"},
    {"FourDigits", 1000, "Unknown Run-Time error : 1000"},
    {"Largest", 65535, "Unknown Run-Time error : 65535"},
};

// Both tests below share this fixture, so each row runs twice: once through the plain function and
// once through the exception.
class IoErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(IoErrorTextTest, GivesTheFixedText) {
  EXPECT_EQ(IoErrorText(GetParam().code), GetParam().want);
}

// EXPECT_STREQ compares characters, where EXPECT_EQ on C strings would compare addresses. Text()
// and what() must agree, so a handler that knows just the standard exception interface shows the
// same message.
TEST_P(IoErrorTextTest, ErrorCarriesCodeAndText) {
  const TextFileError error(GetParam().code);
  EXPECT_EQ(error.Code(), GetParam().code);
  EXPECT_STREQ(error.Text(), GetParam().want);
  EXPECT_STREQ(error.what(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(AllRows, IoErrorTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace splitta::conversion
