# Debian's hardening flags, as dpkg-buildflags gives them for a package built with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all: _FORTIFY_SOURCE, the strong stack protector,
# format-string checks (-Wformat -Werror=format-security), and -z relro -z now at the
# link (PIE is the compiler's default on Debian). Only the hardening is taken: the other
# feature areas are switched off and the -g -O2 of Debian's defaults stripped, so the
# build keeps its own optimisation and the floating-point flags of
# exact_floating_point.cmake, and its programs' output bytes stay those of the release
# build (tests/install/deb_package_test.sh compares them).
find_program(GENDATA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT GENDATA_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "GENDATA_DEBIAN_HARDENING needs dpkg-buildflags (package dpkg-dev)")
endif()

set(query ${CMAKE_COMMAND} -E env
    "DEB_BUILD_MAINT_OPTIONS=hardening=+all qa=-all reproducible=-all optimize=-all sanitize=-all future=-all"
    "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
    ${GENDATA_DPKG_BUILDFLAGS} --get)
foreach(variable CPPFLAGS CXXFLAGS CFLAGS LDFLAGS)
  execute_process(COMMAND ${query} ${variable} OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(debian_${variable} ${flags})
endforeach()
# The stripped options must be gone; anything that could change the code beyond
# hardening it is refused rather than passed on.
foreach(flag IN LISTS debian_CPPFLAGS debian_CXXFLAGS debian_CFLAGS)
  if(flag MATCHES "^-(O|g|f(fast-math|unsafe|associative|reciprocal|finite|no-signed-zeros|fp-contract|lto|excess))")
    message(FATAL_ERROR "dpkg-buildflags gives ${flag}, which is not a hardening flag")
  endif()
endforeach()
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:${debian_CPPFLAGS};${debian_CXXFLAGS}>"
  "$<$<COMPILE_LANGUAGE:C>:${debian_CPPFLAGS};${debian_CFLAGS}>")
add_link_options(${debian_LDFLAGS})
string(REPLACE ";" " " summary "${debian_CPPFLAGS};${debian_CXXFLAGS};${debian_LDFLAGS}")
message(STATUS "Debian hardening flags: ${summary}")
