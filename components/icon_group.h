// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "components/glib_ptr.h"

namespace splitta::components {

// Decodes every image of an icon-group (.ico) file, in the order of its directory. PNG-stored
// entries and uncompressed bitmap entries are both read. Throws std::runtime_error naming the
// fault when the data is not a well-formed icon group.
std::vector<GObjectPtr<GdkPixbuf>> LoadIconGroup(std::span<const guint8> data);

}  // namespace splitta::components
