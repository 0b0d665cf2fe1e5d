// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string_view>

namespace splitta::files {

// Takes each block of bytes in turn; a failure is thrown.
using TBlockSink = std::function<void(std::string_view)>;

}  // namespace splitta::files
