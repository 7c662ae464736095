# The Windows package: a ZIP archive with gendata.exe, dtaview.exe and the README in one
# folder, gendata-VERSION-windows-x86_64/. Made in the Windows build by
# `cmake --build --preset windows --target package`.
install(TARGETS gendata dtaview RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME gendata)
set(CPACK_PACKAGE_VENDOR "gendata")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reproducible noisy test data for curve fitting, and its viewer")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON) # no symbol tables in what users run
include(CPack)
