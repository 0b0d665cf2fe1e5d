# SPDX-License-Identifier: GPL-3.0-or-later
# Installed programs are stripped (`cmake --install --strip`, and the Debian package) as
# Debian's packaging strips them: the symbols, and the sections that only record which compiler
# built them. Included before the programs' folders, which take the strip command from here.
if(CMAKE_STRIP)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/strip_like_debian.in
                 ${PROJECT_BINARY_DIR}/strip_like_debian @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_STRIP ${PROJECT_BINARY_DIR}/strip_like_debian)
endif()
