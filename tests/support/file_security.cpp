// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/file_security.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace splitta::testing {
namespace {

// Reads and sets the access control lists and extended attributes of files, through libacl and the
// xattr calls. Lists and their texts are both released with acl_free, so one deleter serves both
// pointer types and a throw leaks neither. Setters answer with a bool, while the readers of a list
// or a named attribute throw.
struct TAclFree {
  void operator()(void* object) const noexcept { ::acl_free(object); }
};
using TAclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, TAclFree>;
using TAclTextPtr = std::unique_ptr<char, TAclFree>;

}  // namespace

std::string AccessControlText(const std::string& path) {
  const TAclPtr acl(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
  if (!acl) throw std::runtime_error("cannot read the access control list of " + path);
  const TAclTextPtr text(
      ::acl_to_any_text(acl.get(), nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS));
  if (!text) throw std::runtime_error("cannot phrase the access control list of " + path);
  return text.get();
}

bool HasExtendedAccessControl(const std::string& path) {
  // The call gives -1 on an error, which counts as no extended list here.
  return ::acl_extended_file(path.c_str()) == 1;
}

bool SetAccessControl(const std::string& path, const std::string& text) {
  // Text that does not parse gives null, and so false, before the file is touched.
  const TAclPtr acl(::acl_from_text(text.c_str()));
  return acl && ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl.get()) == 0;
}

std::string ExtendedAttribute(const std::string& path, const std::string& name) {
  char value[256];
  // A value longer than 256 bytes fails as well, and throws like a missing one.
  const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
  if (size < 0) throw std::runtime_error("no attribute " + name + " on " + path);
  return std::string(value, static_cast<std::size_t>(size));
}

bool SetExtendedAttribute(const std::string& path, const std::string& name,
                          const std::string& value) {
  // Flags of 0 create the attribute or replace an existing one.
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::string NetBindServiceCapability() {
  // Capability 10 is set in the permitted word; the five words make 20 bytes.
  const std::uint32_t words[5] = {0x02000000, 1u << 10, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

std::string CapabilitiesOf(const std::string& path) {
  char value[64];
  const ssize_t size = ::getxattr(path.c_str(), "security.capability", value, sizeof value);
  // Any failure to read gives "", not just a missing attribute.
  return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

}  // namespace splitta::testing
