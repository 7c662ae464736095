# How every CTest test of the tree is registered: named AREA.NAME and labelled AREA, so
# that `ctest -L AREA` and `ctest -R '^AREA\.'` select the same tests. The areas are the
# kinds of proof docs/testing.md describes; GENDATA_TEST_LABELS are the further labels a
# test may carry beside its area (a subset of an area run alone or left out).
# compile.test_names holds every registered test to this rule.
set(GENDATA_TEST_AREAS_KNOWN unit model soft e2e compile install package cross windows dtaview library python fuzz)
set(GENDATA_TEST_LABELS long strd afresh)
include(GoogleTest)

# The order a parallel run starts tests in: ctest starts the highest COST first (until a
# build folder has measured its own, Testing/Temporary/CTestCostData.txt), so the longest
# tests are not the last to start. A test's COST is the largest its labels have here,
# about its seconds in a loaded run of scripts/test.sh; no label here, none.
#
# afresh: a test that builds the project from its sources in a folder of its own, or
# packages it, so that what it proves is the same whichever configuration runs it: the
# test script runs these in the release build alone, and preset dev leaves them out.
set(GENDATA_TEST_COSTS afresh 60 fuzz 60 strd 25 long 12 cross 8 windows 5)

# The COST for tests labelled `labels`, in `cost` (0 for none).
function(_gendata_test_cost labels)
  set(largest 0)
  foreach(label IN LISTS labels)
    list(FIND GENDATA_TEST_COSTS ${label} at)
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET GENDATA_TEST_COSTS ${at} value)
      if(value GREATER largest)
        set(largest ${value})
      endif()
    endif()
  endforeach()
  set(cost ${largest} PARENT_SCOPE)
endfunction()

function(_gendata_check_area area)
  if(NOT area IN_LIST GENDATA_TEST_AREAS_KNOWN)
    message(FATAL_ERROR "test area '${area}' is not one of: ${GENDATA_TEST_AREAS_KNOWN} (cmake/testing.cmake)")
  endif()
endfunction()

# gendata_add_test(AREA NAME COMMAND command... [WORKING_DIRECTORY dir] [LABELS label...])
# registers AREA.NAME, labelled AREA and the LABELS given (from GENDATA_TEST_LABELS).
# Other properties are set on AREA.NAME afterwards; its labels are not to be set again.
function(gendata_add_test area name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WORKING_DIRECTORY" "COMMAND;LABELS")
  _gendata_check_area(${area})
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMAND)
    message(FATAL_ERROR "gendata_add_test(${area} ${name}): COMMAND is required; "
                        "not understood: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(label IN LISTS arg_LABELS)
    if(NOT label IN_LIST GENDATA_TEST_LABELS)
      message(FATAL_ERROR "gendata_add_test(${area} ${name}): label '${label}' is not one of: "
                          "${GENDATA_TEST_LABELS} (cmake/testing.cmake)")
    endif()
  endforeach()
  set(directory)
  if(arg_WORKING_DIRECTORY)
    set(directory WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  add_test(NAME ${area}.${name} COMMAND ${arg_COMMAND} ${directory})
  set(labels ${area} ${arg_LABELS})
  set_tests_properties(${area}.${name} PROPERTIES LABELS "${labels}")
  _gendata_test_cost("${labels}")
  if(cost GREATER 0)
    set_tests_properties(${area}.${name} PROPERTIES COST ${cost})
  endif()
  # Two builds afresh at a time, each on half the processors (CMAKE_BUILD_PARALLEL_LEVEL,
  # which cmake --build, pip's build and scripts/dev.sh take): more at once, beside the
  # test script's other builds, once ran the machine out of memory (24 GiB, 15 cores).
  if("afresh" IN_LIST arg_LABELS)
    get_property(afresh_count GLOBAL PROPERTY GENDATA_AFRESH_COUNT)
    if(NOT afresh_count)
      set(afresh_count 0)
    endif()
    math(EXPR lock "${afresh_count} % 2")
    cmake_host_system_information(RESULT processors QUERY NUMBER_OF_LOGICAL_CORES)
    math(EXPR half "(${processors} + 1) / 2")
    set_tests_properties(${area}.${name} PROPERTIES RESOURCE_LOCK afresh_build_${lock}
                         ENVIRONMENT CMAKE_BUILD_PARALLEL_LEVEL=${half})
    math(EXPR afresh_count "${afresh_count} + 1")
    set_property(GLOBAL PROPERTY GENDATA_AFRESH_COUNT ${afresh_count})
  endif()
endfunction()

# gendata_add_gtest(AREA TARGET [gtest_discover_tests options...] [PROPERTIES name value...])
# registers each case of the GoogleTest executable TARGET as AREA.Suite.Case, labelled
# AREA. The PROPERTIES given apply to every case; LABELS is not one of them.
function(gendata_add_gtest area target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
  _gendata_check_area(${area})
  if("LABELS" IN_LIST arg_PROPERTIES OR "TEST_PREFIX" IN_LIST arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gendata_add_gtest(${area} ${target}): the prefix and the label are the area's")
  endif()
  _gendata_test_cost(${area})
  if(cost GREATER 0 AND NOT "COST" IN_LIST arg_PROPERTIES)
    list(APPEND arg_PROPERTIES COST ${cost})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${area}." ${arg_UNPARSED_ARGUMENTS}
                       PROPERTIES ${arg_PROPERTIES} LABELS ${area})
endfunction()
