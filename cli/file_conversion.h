// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "conversion/line_end_style.h"
#include "files/output_file.h"
#include "files/replacement_batch.h"

namespace splitta::cli {

// Inputs bigger than this show a progress line, when there is a terminal to show it on.
inline constexpr std::uint64_t kProgressThreshold = std::uint64_t{8} * 1024 * 1024;

// How files are converted.
struct TConversionSettings {
  conversion::TLineEndStyle style = conversion::TLineEndStyle::lesLinux;
  // When not null, a progress line for a regular input file of more than kProgressThreshold
  // bytes.
  std::FILE* progress_terminal = nullptr;
  bool keep_date = false;  // the output gets the input's modification time
  bool force = false;      // files that look binary are converted without a word
  // When set, each sentence goes on a line of its own, by the rules of this language,
  // instead of the lines being split at dots.
  std::optional<std::string> sentences;
  // Says something that does not stop the conversion.
  std::function<void(const std::string&)> warn;
};

// Converts `input_path` into `output_path` ("-" for standard input or output) in constant
// memory. An output file is replaced only once complete (files::TOutputFile), so it may
// be the input file itself. When standard output is the very file being read, the converted
// bytes wait in an unnamed temporary file until the input has been read to its end; when the
// shell has emptied that file already, nothing is left to convert and the run is refused. An
// input that looks binary (a NUL byte in the first block) gets a warning. Throws TFileFailure.
void ConvertFile(const std::string& input_path, const std::string& output_path,
                 const TConversionSettings& settings);

// Converts the file at `path` into itself as ConvertFile does, and returns its new content
// sealed (files::TOutputFile::Seal), for `batch` to publish; the batch publishes first when it
// holds the same file already, and is also asked to make room when the system runs short of
// it. Anything but a regular file (a device, a FIFO, a
// directory) is left alone before it is opened, and so is a file that looks binary unless
// `settings.force` says otherwise. Throws TFileFailure.
std::unique_ptr<files::TOutputFile> ConvertFileInPlace(const std::string& path,
                                                       const TConversionSettings& settings,
                                                       files::TReplacementBatch& batch);

}  // namespace splitta::cli
