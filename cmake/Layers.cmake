# SPDX-License-Identifier: GPL-3.0-or-later
# The layers as the build sees them. No target has the source tree on its include path: each
# gets a tree of its own in the build directory that holds only its folder, linked under the
# folder's own name, so that "conversion/text_file.h" is spelled as before; a target reaches
# another layer's headers only by linking that layer. An include from a layer that a target
# does not link is then not found, and the build stops there.

# splitta_layer_headers(TARGET FOLDER [WITHOUT SUBFOLDER...]): FOLDER (relative to the source
# tree) becomes TARGET's headers, public for a library and private for an executable. A folder
# that holds another library's folder names it after WITHOUT; its other entries are linked one
# by one, and a file added to it links it the next time the build runs.
function(splitta_layer_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "WITHOUT")
  set(tree ${PROJECT_BINARY_DIR}/layer_headers/${target})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(NOT IS_DIRECTORY ${source})
    message(FATAL_ERROR "${target}: no folder ${folder}")
  endif()
  file(REMOVE_RECURSE ${tree})
  if(arg_WITHOUT)
    file(MAKE_DIRECTORY ${tree}/${folder})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
    foreach(excluded IN LISTS arg_WITHOUT)
      if(NOT IS_DIRECTORY ${source}/${excluded})
        message(FATAL_ERROR "${target}: no folder ${folder}/${excluded}")
      endif()
      list(REMOVE_ITEM entries ${excluded})
    endforeach()
    foreach(entry IN LISTS entries)
      file(CREATE_LINK ${source}/${entry} ${tree}/${folder}/${entry} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${tree}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${tree}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${tree})
  else()
    target_include_directories(${target} PUBLIC ${tree})
  endif()
endfunction()
