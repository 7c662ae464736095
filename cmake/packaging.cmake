# Packages of the installed tree, made by CPack from the install rules:
#   cpack --preset deb        (after building the release preset)
# gives build/release/gendata_<version>_<arch>.deb on Debian and its derivatives.
#
# The package's documentation directory holds, besides the README, the two files Debian
# requires there: the copyright and, for a package without a Debian revision, the
# changelog (compressed like the manual pages).

set(GENDATA_PACKAGE_MAINTAINER "gendata maintainers <maintainers@users.noreply.c-seed-e77d5856.example>"
    CACHE STRING "Name and address the packages give as their maintainer")

set(debian ${CMAKE_CURRENT_LIST_DIR}/debian)
configure_file(${debian}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
install(FILES ${debian}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(GZIP_EXECUTABLE)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME gendata)
set(CPACK_PACKAGE_VENDOR "gendata maintainers")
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

# Debian: the libraries the programs link (the C library; dtaview also the C++ runtime)
# are found by dpkg-shlibdeps and declared as the package's dependencies.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The library's packages beside the programs' (libgendata1, libgendata-dev,
# python3-gendata), where it is built.
if(TARGET gendata_library)
  include(${CMAKE_CURRENT_LIST_DIR}/library_packages.cmake)
endif()

if(NOT DEFINED CPACK_GENERATOR AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
