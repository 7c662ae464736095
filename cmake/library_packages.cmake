# The library's Debian packages, one per install component (library/CMakeLists.txt,
# library/python/CMakeLists.txt), beside the programs' package `gendata` (the component
# of every other install rule):
#   libgendata1       the shared library
#   libgendata-dev    its header, CMake package, pkg-config file and link
#   python3-gendata   the Python module for Debian's python3 (with GENDATA_PYTHON)
# Each carries the copyright and changelog in its own documentation folder, as Debian
# requires; the library's declares its shared library (shlibs) and has ldconfig run by
# a trigger.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME gendata)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libgendata${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libgendata-dev)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-gendata)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Only the library has a shared object with a SONAME to declare.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libgendata${PROJECT_VERSION_MAJOR} (= ${GENDATA_DEBIAN_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, python3-numpy")

# Per component, each package's extended description is its component's, after the
# one synopsis of all (CPACK_PACKAGE_DESCRIPTION_SUMMARY), the programs' too.
set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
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
