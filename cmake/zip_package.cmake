# The Windows package: a ZIP archive with one folder, gendata-VERSION-windows-x86_64/,
# holding gendata.exe and dtaview.exe, the licence, the README with CONTRIBUTING.md and
# every document of docs/ in the same relative places (so the README's links resolve in
# the unpacked folder), and the manual pages as HTML in docs/man/ (gendata.1.html,
# dtaview.1.html, linking each other), which Windows has no reader for in their mdoc
# form. Made in the Windows build by `cmake --build --preset windows --target package`.
install(TARGETS gendata dtaview RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
gendata_install_documents(.)

# The pages are rendered on the build machine by mandoc (Debian's mandoc), the tool that
# lints them. Without it the package carries the mdoc sources instead (docs/man/*.1,
# which `mandoc -a` or `man -l` reads), and the configure says so.
set(pages gendata.1 dtaview.1)
find_program(GENDATA_MANDOC mandoc)
if(GENDATA_MANDOC)
  set(rendered "")
  foreach(page IN LISTS pages)
    set(html ${PROJECT_BINARY_DIR}/man/${page}.html)
    add_custom_command(
      OUTPUT ${html}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${GENDATA_MANDOC} -T html -O man=%N.%S.html ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${html}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
      COMMENT "Rendering the manual page ${page} as HTML"
      VERBATIM)
    list(APPEND rendered ${html})
  endforeach()
  add_custom_target(man_pages_html ALL DEPENDS ${rendered})
  install(FILES ${rendered} DESTINATION docs/man)
else()
  message(WARNING "mandoc not found: the ZIP package carries the manual pages as mdoc "
                  "sources (docs/man/*.1), not rendered as HTML; install mandoc to render them")
  list(TRANSFORM pages PREPEND ${PROJECT_SOURCE_DIR}/docs/man/)
  install(FILES ${pages} DESTINATION docs/man)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gendata)
set(CPACK_PACKAGE_VENDOR "The gendata developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reproducible noisy test data for curve fitting, and its viewer")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON) # no symbol tables in what users run
include(CPack)
