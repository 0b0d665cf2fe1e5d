// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <glib-object.h>
#include <glib.h>

// Owning pointers for GLib and GObject values, so that every reference is released once.
namespace splitta::components {

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
struct GKeyFileFree {
  void operator()(GKeyFile* key_file) const noexcept { g_key_file_free(key_file); }
};
struct GListFree {
  void operator()(GList* list) const noexcept { g_list_free(list); }
};
struct GStrvFree {
  void operator()(gchar** strings) const noexcept { g_strfreev(strings); }
};

// Holds one reference to a GObject; a floating reference must be sunk before it is adopted.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;
// Owns the list cells only, not what they point to.
using GListPtr = std::unique_ptr<GList, GListFree>;

}  // namespace splitta::components
