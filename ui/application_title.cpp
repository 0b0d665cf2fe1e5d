// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application_title.h"

#include <filesystem>
#include <system_error>

namespace splitta::ui {

std::string TitleFromExecutablePath(std::string_view path) {
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string ApplicationTitle() {
  // The kernel's link already names the executable with every symbolic link resolved.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return TitleFromExecutablePath(executable.native());
}

}  // namespace splitta::ui
