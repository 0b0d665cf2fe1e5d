# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler settings shared by every target of the project.
option(SPLITTA_WERROR "Treat compiler warnings as errors" OFF)
option(SPLITTA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(splitta_options INTERFACE)
target_compile_features(splitta_options INTERFACE cxx_std_20)
target_compile_options(splitta_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${SPLITTA_WERROR}>:-Werror>)
# GTK 2 headers use GTimeVal, which newer GLib marks deprecated.
target_compile_definitions(splitta_options INTERFACE GLIB_DISABLE_DEPRECATION_WARNINGS)

if(SPLITTA_SANITIZE)
  set(splitta_sanitizer_flags -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=all)
  target_compile_options(splitta_options INTERFACE ${splitta_sanitizer_flags})
  target_link_options(splitta_options INTERFACE ${splitta_sanitizer_flags})
endif()

# The hardening Debian builds its packages with, as dpkg-buildflags gives it: fortified C
# library calls, the stack protector, format checks, full RELRO and immediate binding, and
# position-independent executables. For optimised builds that sanitizers do not instrument.
option(SPLITTA_HARDENING "Build with the hardening flags of dpkg-buildflags, where it exists" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(SPLITTA_HARDENING AND DPKG_BUILDFLAGS AND NOT SPLITTA_SANITIZE AND NOT SPLITTA_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS}
              --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # How far to optimise and whether to keep debugging information is the build type's say.
    list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
    set(splitta_hardening_${kind} ${flags})
  endforeach()
  target_compile_options(splitta_options INTERFACE ${splitta_hardening_CPPFLAGS}
                                                   ${splitta_hardening_CXXFLAGS})
  target_link_options(splitta_options INTERFACE ${splitta_hardening_LDFLAGS})
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
