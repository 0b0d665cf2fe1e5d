// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace splitta::files {

// A file's place: the directory it is in and its name there.
struct TFilePlace {
  std::string directory;
  std::string name;
};

// The directory part and the last name of a path that does not end with "/": "." for a bare
// name, "/" for a name at the root.
TFilePlace SplitPath(const std::string& path);

// Where the file that `path` names really is: every symbolic link on its last name followed,
// so that the file can be replaced in its own directory while the links stay links. The file
// itself need not exist: a dangling link leads to the file that opening it would create.
// A failure throws TFileError (an open step; ELOOP for too many links).
TFilePlace FollowLinks(const std::string& path);

}  // namespace splitta::files
