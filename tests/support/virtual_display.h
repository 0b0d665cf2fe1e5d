// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>
#include <string>

namespace splitta::testing {

// An Xvfb server on a free display number, started when no display is set and stopped
// again when the object goes away. With DISPLAY already set it does nothing.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The display name in use, such as ":42".
  const std::string& Name() const { return name_; }

 private:
  pid_t server_pid_ = -1;
  pid_t owner_pid_ = -1;  // a forked child must not stop its parent's server
  std::string name_;
};

}  // namespace splitta::testing
