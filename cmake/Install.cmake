# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` and the Debian package hold: the programs, the desktop entry, the
# icons, the AppStream data, the manual pages and the bash completion. Included at the end of the top-level list,
# so that every program target is known here.
include(GNUInstallDirs)

set(splitta_programs splitta)
if(TARGET splitta-cli)
  list(APPEND splitta_programs splitta-cli)
endif()

install(TARGETS ${splitta_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/io.github.splitta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN splitta.png)

# The AppStream data name exactly the programs this build installs.
set(splitta_metainfo_binaries "")
foreach(program IN LISTS splitta_programs)
  string(APPEND splitta_metainfo_binaries "    <binary>${program}</binary>\n")
endforeach()
string(STRIP "${splitta_metainfo_binaries}" splitta_metainfo_binaries)
set(splitta_metainfo_binaries "    ${splitta_metainfo_binaries}")
configure_file(resources/io.github.splitta.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/io.github.splitta.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/io.github.splitta.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog compressed, as Debian keeps them; -n leaves out the time, so
# that the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(splitta_compressed "")
foreach(source IN ITEMS docs/splitta.1 docs/splitta-cli.1 resources/package/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
                     COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
                     DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND splitta_compressed ${compressed})
endforeach()
add_custom_target(splitta_compressed_documents ALL DEPENDS ${splitta_compressed})

install(FILES resources/package/copyright ${PROJECT_BINARY_DIR}/compressed/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/compressed/splitta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET splitta-cli)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/splitta-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Where bash-completion looks for the completion of a command, under the command's name.
  install(FILES resources/splitta-cli.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME splitta-cli)
endif()

# The Debian package: `cpack -G DEB` in the build directory, or the `package` target.
# CPack hands its variables on through a generated CMake file; verbatim, the quotes of the
# description reach the package as written instead of splitting the text into a list.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splitta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "splitta maintainers <maintainers@users.noreply.c-seed-c04c9c0b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put every sentence of a text file on a line of its own")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "splitta rewrites a text file so that sentences stand on lines of their own.\n"
    "It joins all lines of the file by dropping every carriage return and line\n"
    "feed, with nothing put in their place (a line ending in \"is\" followed by one\n"
    "starting with \"a\" gives \"isa\"), then writes a line break after every full\n"
    "stop and before every run of dollar signs, in the style chosen: LF, CR LF or\n"
    "CR. An existing file is replaced only once its new content is complete.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
if(TARGET splitta-cli)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\n.\nThe package holds the window program, splitta, and the splitta-cli command\n"
         "for scripts and for converting many files at once.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
