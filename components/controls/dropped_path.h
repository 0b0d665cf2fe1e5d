// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace splitta::components {

// The local path named by the first URI of a dropped text/uri-list (lines ending in CR LF,
// "#" lines are comments), with its percent-encoding decoded. Nothing when that URI is no
// file: URI, names a file on another host, or decodes to a path that is not UTF-8 (a text
// field can hold only UTF-8).
std::optional<std::string> LocalPathFromDrop(std::string_view uri_list_text);

}  // namespace splitta::components
