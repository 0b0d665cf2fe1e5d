// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1_design.h"

#include "resources/embedded_resources.h"

namespace splitta::ui {

// Copies the embedded design by its byte size, so the string stays valid after the local GBytes
// reference is gone.
std::string Form1DesignText() {
  const components::GBytesPtr design = components::LookupResource("TFORM1");
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(design.get(), &size));
  return std::string(data, size);
}

}  // namespace splitta::ui
