# Packages of the installed tree, made by CPack from the install rules:
#   cmake --preset deb && cmake --build --preset deb && cpack --preset deb
# gives build/deb/gendata_<version>-<revision>_<arch>.deb on Debian and its derivatives,
# from programs built with Debian's hardening flags (cmake/debian_hardening.cmake).
#
# The package's documentation directory holds, besides the README and the documents, the
# two files Debian requires there: the copyright (machine-readable, the MIT licence as
# Debian names it, Expat) and, for a package with a Debian revision, changelog.Debian
# (compressed like the manual pages).

# The project's own identity: the package names it whoever builds it, and no cache entry
# or environment can put the builder's name in its place.
set(GENDATA_PACKAGE_MAINTAINER "The gendata developers <maintainers@users.noreply.c-seed-e77d5856.example>")
set(GENDATA_DEBIAN_REVISION 1)
set(GENDATA_DEBIAN_VERSION ${PROJECT_VERSION}-${GENDATA_DEBIAN_REVISION})

set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${debian}/changelog.in ${changelog} @ONLY)
install(FILES ${debian}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The lintian override is the package's alone: installed only when CPack installs the
# programs' component for the package (EXCLUDE_FROM_ALL keeps it out of a plain
# `cmake --install`).
install(FILES ${debian}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME gendata COMPONENT Unspecified EXCLUDE_FROM_ALL)
if(GZIP_EXECUTABLE)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${changelog}
    DEPENDS ${changelog}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# A stripped install (CPack's, or cmake --install --strip) also drops the sections
# Debian's dh_strip drops from a program or shared object, .comment and .note: the
# compiler's version strings, which nothing reads at run time. FILES are relative to the
# prefix, in COMPONENT's install; a rule runs after the rules declared before it.
function(gendata_strip_sections component)
  foreach(file ${ARGN})
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(
          COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endforeach()
endfunction()
gendata_strip_sections(Unspecified ${CMAKE_INSTALL_BINDIR}/gendata ${CMAKE_INSTALL_BINDIR}/dtaview)

set(CPACK_PACKAGE_NAME gendata)
set(CPACK_PACKAGE_VENDOR "The gendata developers")
set(CPACK_PACKAGE_CONTACT "${GENDATA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reproducible noisy test data for curve fitting")
# The extended description, one line per entry (Debian wants lines under 80 columns).
set(description
    "gendata synthesises a test data set for curve-fitting code: 41 samples of"
    "arctan(x / 0.1) on [-10, 10] with up to 7.5 % relative noise from a generator"
    "seeded by the clock, computed in x87 80-bit arithmetic so that a clock"
    "reading always gives the same bytes. GENDATA_CLOCK makes the data set of any"
    "reading again. dtaview checks, prints, converts and plots the data file.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${description})
set(CPACK_STRIP_FILES ON)

# Debian: the libraries the programs link (the C library alone: both link the C++
# runtime statically) are found by dpkg-shlibdeps and declared as the package's
# dependencies.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GENDATA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${GENDATA_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# One package per install component: the programs' (every rule without a component of
# its own) is `gendata`; where the library is built, its packages beside it
# (libgendata1, libgendata-dev, python3-gendata).
# The components are named, so that CPack installs each by name even when the programs'
# is the only one: a whole install would leave out the lintian override.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME gendata)
set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(TARGET gendata_library)
  include(${CMAKE_CURRENT_LIST_DIR}/library_packages.cmake)
endif()

if(NOT DEFINED CPACK_GENERATOR AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
