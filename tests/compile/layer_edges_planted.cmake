# layer_edges.cmake over copies of the tree's layered folders and its table with one
# fault planted in each (cmake -P, with TREE, CHECK and WORK): each copy must fail, the
# message naming the planted file or row and its fault; the copy without a fault must pass.
#
# An upward include is planted as a new header in the folder, which is its layer's by
# its folder alone, including the first header of a layer above it: no file of the tree
# is named here, so a file renamed or split keeps every case.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/planted_verdict.cmake)
foreach(name TREE CHECK WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} not given")
  endif()
endforeach()
include(${TREE}/cmake/layers.cmake)
gendata_layer_members(${TREE})

# Upward includes: the folder planted in | the layer above it whose header it includes.
# One for each folder of the replay, the certified fit and the model; one into the core.
set(upward
  replay/binding  replay
  replay          strd
  certify         replay
  certify/layout  viewer
  model           replay
  runtime/x87     runtime)

# A copy of the layered folders' C and C++ files and of the table, in `copy`.
function(copy_tree copy)
  file(REMOVE_RECURSE ${copy})
  set(patterns "")
  foreach(extension IN LISTS GENDATA_LAYERED_EXTENSIONS)
    list(APPEND patterns PATTERN *.${extension})
  endforeach()
  foreach(folder IN LISTS GENDATA_LAYERED_FOLDERS)
    get_filename_component(parent ${copy}/${folder} DIRECTORY)
    file(COPY ${TREE}/${folder} DESTINATION ${parent} FILES_MATCHING ${patterns})
  endforeach()
  file(COPY ${TREE}/cmake/layers.cmake DESTINATION ${copy}/cmake)
endfunction()

set(failures "")
# check(CASE EXPECTED): the check over the copy ${WORK}/CASE, judged by planted_verdict.
function(check case expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTREE=${WORK}/${case} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  planted_verdict("${case}" "${expected}" "${result}" "${output}")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

copy_tree(${WORK}/sound)
check(sound "")

while(upward)
  list(POP_FRONT upward folder above)
  set(layer ${GENDATA_LAYER_OF_FOLDER_${folder}})
  set(header "")
  foreach(member IN LISTS GENDATA_LAYER_${above}_MEMBERS)
    if(member MATCHES "\\.h(pp)?$")
      set(header ${member})
      break()
    endif()
  endforeach()
  if(header STREQUAL "" OR layer STREQUAL "")
    string(APPEND failures "\n${folder} -> ${above}: no such layer with a header in the tree")
    continue()
  endif()
  file(RELATIVE_PATH spelling ${TREE}/${GENDATA_LAYER_${above}_ROOT} ${TREE}/${header})
  string(REPLACE "/" "_" case "upward_${folder}")
  copy_tree(${WORK}/${case})
  file(WRITE ${WORK}/${case}/${folder}/planted_upward.h "// planted\n#include \"${spelling}\"\n")
  check(${case} "${folder}/planted_upward.h:2: ${layer} -> ${above} (\"${spelling}\") is not an allowed edge")
endwhile()

# Faults of the table and of a file's place: case | row appended to the table | file
# planted (path|text) | what the failure must say.
set(cases
  [=[claimed_twice]=]
  [=[gendata_layer(planted ROOT . FOLDERS replay USES)]=]
  [=[]=]
  [=[folder replay is claimed by layer replay and by layer planted: a folder is one layer]=]

  [=[claimed_twice_in_a_row]=]
  [=[gendata_layer(planted ROOT . FOLDERS replay/planted replay/planted USES)]=]
  [=[]=]
  [=[folder replay/planted is claimed by layer planted and by layer planted]=]

  [=[a_pattern]=]
  [=[gendata_layer(planted ROOT . FOLDERS replay/planted/* USES)]=]
  [=[]=]
  [=['replay/planted/*' is not a folder of the tree as it is named]=]

  [=[a_folder_the_tree_has_not]=]
  [=[gendata_layer(planted ROOT . FOLDERS replay/planted USES)]=]
  [=[]=]
  [=[layer planted: the tree has no folder replay/planted]=]

  [=[a_file_in_no_layer]=]
  [=[]=]
  [=[replay/planted/planted.h|]=]
  [=[replay/planted/planted.h: belongs to no layer: no row of cmake/layers.cmake names its folder replay/planted]=]

  [=[the_unit_choice_outside_the_unit]=]
  [=[]=]
  [=[certify/planted_choice.h|#if defined(GENDATA_SOFT_EXTENDED)]=]
  [=[certify/planted_choice.h:1: certify tests GENDATA_SOFT_EXTENDED]=])

while(cases)
  list(POP_FRONT cases case row planted expected)
  copy_tree(${WORK}/${case})
  if(row)
    file(APPEND ${WORK}/${case}/cmake/layers.cmake "${row}\n")
  endif()
  if(planted)
    string(FIND "${planted}" "|" bar)
    string(SUBSTRING "${planted}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${planted}" ${bar} -1 text)
    file(WRITE ${WORK}/${case}/${path} "${text}\n")
  endif()
  check(${case} "${expected}")
endwhile()

if(failures)
  message(FATAL_ERROR "the include check misjudged planted trees:${failures}")
endif()
message(STATUS "the include check refused every planted fault and passed the tree as it is")
