# The documents installed beside the programs, in the same places relative to each other
# as in the source tree, so that every Markdown link between them holds: the README and
# CONTRIBUTING.md (which docs/testing.md links to) in DESTINATION, and every page and
# picture of docs/ (*.md, *.svg, *.png) in DESTINATION/docs. docs/ is read by a glob
# that the build checks again, so a page added there is installed without a change here;
# tests/install/markdown_links.sh checks the installed links.
file(GLOB GENDATA_DOCUMENTS CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg ${PROJECT_SOURCE_DIR}/docs/*.png)

function(gendata_install_documents destination)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md DESTINATION ${destination})
  install(FILES ${GENDATA_DOCUMENTS} DESTINATION ${destination}/docs)
endfunction()
