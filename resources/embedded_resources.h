// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "components/glib_ptr.h"

namespace splitta::components {

// The bytes of a resource compiled into the program ("MAINICON", "TFORM1"). Throws
// std::runtime_error naming the resource when there is none of that name.
GBytesPtr LookupResource(std::string_view name);

}  // namespace splitta::components
