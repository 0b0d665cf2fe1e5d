#pragma once

#include <cstdio>
#include <string>

#include "conversion/line_end_style.h"

namespace splitta::cli {

// Inputs bigger than this show a progress line, when there is a terminal to show it on.
inline constexpr std::uint64_t kProgressThreshold = std::uint64_t{8} * 1024 * 1024;

// Converts `input_path` into `output_path` ("-" for standard input or output) in constant
// memory. An output file is replaced only once complete (conversion::TOutputFile), so it may
// be the input file itself. When standard output is the very file being read, the converted
// bytes wait in an unnamed temporary file until the input has been read to its end.
//
// `progress_terminal`, when not null, shows a progress line for a regular input file of more
// than kProgressThreshold bytes. Throws TFileFailure naming the file that failed.
void ConvertFile(const std::string& input_path, const std::string& output_path,
                 conversion::TLineEndStyle style, std::FILE* progress_terminal);

// Converts the file at `path` into itself, as ConvertFile does. Anything but a regular file
// (a device, a FIFO, a socket) is refused before it is opened.
void ConvertFileInPlace(const std::string& path, conversion::TLineEndStyle style,
                        std::FILE* progress_terminal);

}  // namespace splitta::cli
