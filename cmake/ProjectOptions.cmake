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
