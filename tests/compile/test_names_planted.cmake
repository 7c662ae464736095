# test_names_check.cmake over listings with one fault planted each (cmake -P, with CHECK,
# WORK, AREAS and LABELS): each must fail, naming the planted test and its fault; the
# listing without a fault must pass.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/planted_verdict.cmake)
foreach(name CHECK WORK AREAS LABELS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} not given")
  endif()
endforeach()

# Tests that keep the rule, in every listing: the check's own, an extra label.
set(sound [=[
  {"name": "compile.test_names", "properties": [{"name": "LABELS", "value": ["compile"]}]},
  {"name": "model.format_differential_long",
   "properties": [{"name": "TIMEOUT", "value": 1800}, {"name": "LABELS", "value": ["model", "long"]}]}]=])

# case name | the planted test (empty: none) | what the failure must say (empty: passes)
set(cases
  [=[sound]=]
  [=[]=]
  [=[]=]

  [=[unprefixed GoogleTest case]=]
  [=[{"name": "Report.EachLineIsCheckedAtItsOwnSite", "properties": [{"name": "LABELS", "value": ["unit"]}]}]=]
  [=[Report.EachLineIsCheckedAtItsOwnSite: its name does not begin with an area]=]

  [=[plain add_test, no properties]=]
  [=[{"name": "stray"}]=]
  [=[stray: its name does not begin with an area]=]

  [=[unknown area]=]
  [=[{"name": "misc.case", "properties": [{"name": "LABELS", "value": ["misc"]}]}]=]
  [=[misc.case: its name does not begin with an area]=]

  [=[prefix without a label]=]
  [=[{"name": "e2e.Suite.Case", "properties": [{"name": "TIMEOUT", "value": 60}]}]=]
  [=[e2e.Suite.Case: not labelled e2e]=]

  [=[another area's label]=]
  [=[{"name": "e2e.Suite.Case", "properties": [{"name": "LABELS", "value": ["unit"]}]}]=]
  [=[e2e.Suite.Case: not labelled e2e]=]

  [=[a second area's label beside its own]=]
  [=[{"name": "install.layout", "properties": [{"name": "LABELS", "value": ["install", "package"]}]}]=]
  [=[install.layout: label 'package' is neither its area]=]

  [=[an unknown further label]=]
  [=[{"name": "model.self", "properties": [{"name": "LABELS", "value": ["model", "slow"]}]}]=]
  [=[model.self: label 'slow' is neither its area]=]
)

set(failures "")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
file(MAKE_DIRECTORY ${WORK})
foreach(index RANGE 0 ${last} 3)
  math(EXPR planted_index "${index} + 1")
  math(EXPR expected_index "${index} + 2")
  list(GET cases ${index} case)
  list(GET cases ${planted_index} planted)
  list(GET cases ${expected_index} expected)
  if(planted)
    set(planted ",\n  ${planted}")
  endif()
  set(listing ${WORK}/listing-${index}.json)
  file(WRITE ${listing} "{\"kind\": \"ctestInfo\", \"tests\": [${sound}${planted}]}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DJSON=${listing} "-DAREAS=${AREAS}" "-DLABELS=${LABELS}"
                          -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  planted_verdict("${case}" "${expected}" "${result}" "${output}")
endforeach()

# No listing at all, and one without the check's own test.
foreach(listing_text "{\"tests\": []}" "{\"tests\": [{\"name\": \"unit.A.B\", \"properties\": [{\"name\": \"LABELS\", \"value\": [\"unit\"]}]}]}")
  file(WRITE ${WORK}/listing-foreign.json "${listing_text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DJSON=${WORK}/listing-foreign.json "-DAREAS=${AREAS}"
                          "-DLABELS=${LABELS}" -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "compile.test_names is not among" at)
  if(result EQUAL 0 OR at EQUAL -1)
    string(APPEND failures "\n${listing_text}: must fail as a listing of another build, said:\n${output}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the naming check misjudged planted listings:${failures}")
endif()
