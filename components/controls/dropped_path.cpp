// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/controls/dropped_path.h"

#include <glib.h>

#include "components/glib_ptr.h"

namespace splitta::components {

namespace {

// The first line that is neither empty nor a comment, without its line break and the blanks
// some senders leave around it.
std::string_view FirstUri(std::string_view uri_list_text) {
  constexpr std::string_view kBlanks = " \t\r";
  while (!uri_list_text.empty()) {
    const std::size_t end = uri_list_text.find('\n');
    std::string_view line = uri_list_text.substr(0, end);
    uri_list_text =
        end == std::string_view::npos ? std::string_view{} : uri_list_text.substr(end + 1);
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos || line[first] == '#') continue;
    line.remove_prefix(first);
    return line.substr(0, line.find_last_not_of(kBlanks) + 1);
  }
  return {};
}

}  // namespace

std::optional<std::string> LocalPathFromDrop(std::string_view uri_list_text) {
  const std::string uri(FirstUri(uri_list_text));
  if (uri.empty()) return std::nullopt;
  gchar* host_name = nullptr;
  // Refusals come back as a null path; the error itself tells the user nothing more.
  const GCharPtr path(g_filename_from_uri(uri.c_str(), &host_name, nullptr));
  const GCharPtr host(host_name);
  if (!path) return std::nullopt;
  if (host && g_ascii_strcasecmp(host.get(), "localhost") != 0 &&
      g_ascii_strcasecmp(host.get(), g_get_host_name()) != 0) {
    return std::nullopt;
  }
  if (!g_utf8_validate(path.get(), -1, nullptr)) return std::nullopt;
  return std::string(path.get());
}

}  // namespace splitta::components
