# Installing VELTA and NODEFIT and their Debian package. Included at the end of the top
# CMakeLists.txt, so both program targets exist here; the version comes from the project()
# call there and nowhere else.

include(GNUInstallDirs)

set(PACKAGE_NAME "velta-nodefit")  # Debian package names take no underscore
set(PACKAGE_MAINTAINER "VELTA and NODEFIT maintainers <velta-nodefit@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(PACKAGE_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME}")

set(program_targets VELTA NODEFIT)

# Installing and packaging take what the build made and never build it themselves: cpack
# runs the preinstall target first, which otherwise builds every target, and packaging.deb
# runs cpack while other tests run the programs it would relink. Build, then install or
# package (cmake --install never builds either way).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Install: the programs, their manual pages (compressed, as Debian keeps them), the user's
# README and the copyright file (package/: the top README.md speaks of the checkout, its
# builds and its tests), the accuracy study that README and the pages send a user to, and the sample files
# to try them on.
install(TARGETS ${program_targets} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(GZIP_PROGRAM gzip)
set(manual_pages "")
foreach(program IN LISTS program_targets)
  set(page "${PROJECT_SOURCE_DIR}/man/${program}.1")
  if(GZIP_PROGRAM)
    set(packed "${PROJECT_BINARY_DIR}/man/${program}.1.gz")
    # -n keeps the name and time out of the archive, so the package builds the same each time.
    add_custom_command(OUTPUT "${packed}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
      COMMAND ${GZIP_PROGRAM} -9 -n -c "${page}" > "${packed}"
      DEPENDS "${page}" VERBATIM)
    list(APPEND manual_pages "${packed}")
  else()
    list(APPEND manual_pages "${page}")
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file is Debian's machine-readable one: the MIT licence of LICENSE as Expat.
install(FILES package/README.md package/copyright docs/accuracy.md DESTINATION ${PACKAGE_DOC_DIR})
file(GLOB example_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/examples/*.DAT"
  "${PROJECT_SOURCE_DIR}/examples/*.tle")
install(FILES ${example_files} DESTINATION ${PACKAGE_DOC_DIR}/examples)

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
set(CPACK_PACKAGE_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
set(CPACK_PACKAGE_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "satellite pass prediction and orbital element derivation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VELTA predicts the passes of a polar-orbiting weather satellite near a\n"
    "fixed ground station over a window of three days around today: one report\n"
    "row for every half-orbit whose track comes within 13 degrees of longitude\n"
    "of the station, east or west at its latitude. NODEFIT derives the period,\n"
    "precession and mean motion from two observed ascending-node crossings\n"
    "typed by an operator, writes the element file that VELTA reads and updates\n"
    "the watch list WATCH.DAT.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends comes from the programs' shared libraries
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
