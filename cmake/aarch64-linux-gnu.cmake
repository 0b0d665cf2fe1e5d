# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit ARM with Debian's cross compiler and the arm64 multiarch development
# packages; the programs built run here under qemu-user. They run with the multiarch C library
# (the arm64 packages bring it, loader included): the cross compiler's own copy of the loader
# (qemu's -L /usr/aarch64-linux-gnu) would meet that library's newer build, and threads then hang.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
find_program(SPLITTA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SPLITTA_QEMU_AARCH64})
