// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/stream_conversion.h"
#include "conversion/line_end_style.h"

namespace splitta::cli {

// The sentence rule reads smaller blocks than the designed rule: a block, the output made of it
// and the bytes held back between blocks then stay in the processor core's own cache from the
// read to the write. Blocks of 128 KiB run about a tenth faster than blocks of 512 KiB.
inline constexpr std::size_t kSentenceBlockSize = std::size_t{128} * 1024;

// Converts the input on `input_fd`, read to its end in reads of up to `block_size` bytes, so
// that each sentence stands on a line of its own, ended by the line break of `style`
// (conversion::sentences::TSentenceStream; `language` is a language tag such as "en"). The
// memory held is the same whatever the size of the input. `progress` is called after each
// read, and `write` gets the output in order. A failed read throws files::TFileError after the
// output of the blocks before it has been written; what `write` or `progress` throws passes
// through. Returns the number of input bytes read.
std::uint64_t ConvertSentences(int input_fd, conversion::TLineEndStyle style,
                               std::string_view language, std::size_t block_size,
                               const TBlockSink& write, const TProgressReport& progress = {});

}  // namespace splitta::cli
