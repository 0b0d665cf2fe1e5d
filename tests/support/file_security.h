// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace splitta::testing {

// The access control list of a file in its short text form ("u::rw-,u:65534:rw-,..."),
// numeric ids; throws std::runtime_error when it cannot be read.
std::string AccessControlText(const std::string& path);
// Whether the file has an access control list beyond its permission bits.
bool HasExtendedAccessControl(const std::string& path);
// Sets the access control list from its text form; false when the file system refuses.
bool SetAccessControl(const std::string& path, const std::string& text);

// The value of an extended attribute; throws std::runtime_error when it is missing.
std::string ExtendedAttribute(const std::string& path, const std::string& name);
// Sets an extended attribute; false when the file system refuses.
bool SetExtendedAttribute(const std::string& path, const std::string& name,
                          const std::string& value);

// A file capability (security.capability, version 2): CAP_NET_BIND_SERVICE permitted, nothing
// inheritable, as `setcap cap_net_bind_service+p` gives.
std::string NetBindServiceCapability();
// The file's capabilities, as the bytes of security.capability; "" when it has none.
std::string CapabilitiesOf(const std::string& path);

}  // namespace splitta::testing
