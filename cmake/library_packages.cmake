# The library's Debian packages, one per install component (library/CMakeLists.txt,
# library/python/CMakeLists.txt), beside the programs' package `gendata` (the component
# of every other install rule):
#   libgendata1       the shared library
#   libgendata-dev    its header, CMake package, pkg-config file and link
#   python3-gendata   the Python module for Debian's python3 (with GENDATA_PYTHON)
# Each carries the copyright and changelog in its own documentation folder, as Debian
# requires; the library's declares its shared library (shlibs, and the symbols file
# cmake/debian/libgendata1.symbols, which the build holds to what the library exports)
# and has ldconfig run by a trigger, not by maintainer scripts. The library and its
# pkg-config file are in the multiarch folder where the prefix is /usr (the deb preset).
list(APPEND CPACK_COMPONENTS_ALL library development)
if(TARGET gendata_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libgendata${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libgendata-dev)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-gendata)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# CPack would give a package whose shared objects it scans (for shlibdeps or shlibs)
# maintainer scripts that call ldconfig whenever a library is under usr/lib. The
# library's package is therefore not scanned: its dependencies come from dpkg-shlibdeps
# run on the built library when CPack runs (the project configuration file below), its
# shlibs and symbols files and the ldconfig trigger are control files of its own.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(library_control ${PROJECT_BINARY_DIR}/packaging/libgendata${PROJECT_VERSION_MAJOR})
set(shlibs_line "libgendata ${PROJECT_VERSION_MAJOR} ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (>= ${PROJECT_VERSION})")
file(WRITE ${library_control}/shlibs "${shlibs_line}\n")
set(symbols_file ${CMAKE_CURRENT_LIST_DIR}/debian/libgendata${PROJECT_VERSION_MAJOR}.symbols)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
    ${library_control}/shlibs)
# The symbols file names the interface as the LP64 ABI mangles it (std::size_t is
# unsigned long): elsewhere the package goes without it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  configure_file(${symbols_file} ${library_control}/symbols COPYONLY)
  list(APPEND CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${library_control}/symbols)
  # The build fails when the library exports a symbol the file does not name, or no
  # longer exports one it names.
  add_custom_command(
    OUTPUT ${library_control}/symbols.checked
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:gendata_library>
            -DSYMBOLS=${symbols_file} -DSTAMP=${library_control}/symbols.checked
            -P ${CMAKE_CURRENT_LIST_DIR}/check_symbols.cmake
    DEPENDS gendata_library ${symbols_file} ${CMAKE_CURRENT_LIST_DIR}/check_symbols.cmake
    COMMENT "Checking libgendata's exported symbols against its symbols file"
    VERBATIM)
  add_custom_target(gendata_library_symbols ALL DEPENDS ${library_control}/symbols.checked)
else()
  message(STATUS "gendata: the libgendata1 package has no symbols file on this ABI")
endif()
find_program(GENDATA_DPKG_SHLIBDEPS dpkg-shlibdeps)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/project_config.cmake CONTENT "
# Read by cpack: the library package's dependencies, as dpkg-shlibdeps finds them.
if(CPACK_GENERATOR STREQUAL \"DEB\")
  if(NOT EXISTS \"${GENDATA_DPKG_SHLIBDEPS}\")
    message(FATAL_ERROR \"the library's package needs dpkg-shlibdeps (package dpkg-dev) for its dependencies\")
  endif()
  set(work \"${PROJECT_BINARY_DIR}/packaging/shlibdeps\")
  file(REMOVE_RECURSE \"\${work}\")
  file(WRITE \"\${work}/debian/control\" \"\")
  execute_process(COMMAND \"${GENDATA_DPKG_SHLIBDEPS}\" -O -e \"$<TARGET_FILE:gendata_library>\"
                  WORKING_DIRECTORY \"\${work}\" OUTPUT_VARIABLE found ERROR_VARIABLE errors
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT found MATCHES \"^shlibs:Depends=(.+)\")
    message(FATAL_ERROR \"dpkg-shlibdeps on libgendata failed (\${status}): \${errors}\")
  endif()
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}\")
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/project_config.cmake)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libgendata${PROJECT_VERSION_MAJOR} (= ${GENDATA_DEBIAN_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")

# Per component, each package's extended description is its component's, after the
# one synopsis of all (CPACK_PACKAGE_DESCRIPTION_SUMMARY).
set(library_summary "gendata's data sets in process")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "${library_summary} (shared library).
The data set of any clock reading, byte for byte what gendata writes, the
reading that made a file, and the certified least-squares answer of
dtaview --strd, computed by gendata's own synthesis in memory.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "${library_summary} (development files).
The header gendata/gendata.h, the CMake package gendata (target
gendata::gendata) and the pkg-config module gendata for libgendata.")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "${library_summary} (Python module).
import gendata: gendata.dataset(reading) gives the data set of a clock reading,
byte for byte what gendata writes, with NumPy arrays; gendata.seed, certify
and strd answer as dtaview --seed and --strd do.")

# Stripped as the programs are (packaging.cmake).
gendata_strip_sections(library ${CMAKE_INSTALL_LIBDIR}/libgendata.so.${PROJECT_VERSION})
if(TARGET gendata_python)
  gendata_strip_sections(python ${GENDATA_PYTHON_INSTALL_DIR}/gendata/$<TARGET_FILE_NAME:gendata_python>)
endif()

# The programs' changelog (packaging.cmake: `changelog`, changelog.Debian).
set(doc_files ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
if(GZIP_EXECUTABLE)
  list(APPEND doc_files ${changelog}.gz)
else()
  list(APPEND doc_files ${changelog})
endif()
foreach(component library development python)
  string(TOUPPER ${component} upper)
  if(component STREQUAL "python" AND NOT TARGET gendata_python)
    continue()
  endif()
  install(FILES ${doc_files} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component})
  foreach(file ${doc_files})
    get_filename_component(name ${file} NAME)
    set_property(GLOBAL APPEND PROPERTY GENDATA_LIBRARY_INSTALLED_FILES
                 ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}/${name})
  endforeach()
endforeach()
