# Compiles SOURCE with -DVARIANT (cmake -P, with COMPILER, SOURCE, INCLUDE, VARIANT and
# FLAGS; INCLUDE and FLAGS are ;-lists, INCLUDE the include path in its order). EXPECT=compile: it must compile without a diagnostic. EXPECT=fail:
# the compiler must fail, and every error it reports must be on the line of SOURCE that
# ends with "// VARIANT", so the failure cannot come from anything else.
if(NOT DEFINED COMPILED_MEANS)
  set(COMPILED_MEANS "the error spaces can be mixed")
endif()
foreach(name COMPILER SOURCE INCLUDE VARIANT EXPECT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "${name} not given")
  endif()
endforeach()

set(include_path "")
foreach(folder IN LISTS INCLUDE)
  list(APPEND include_path -I${folder})
endforeach()
execute_process(
  COMMAND ${COMPILER} ${FLAGS} -fsyntax-only ${include_path} -D${VARIANT} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(EXPECT STREQUAL "compile")
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "${VARIANT} must compile cleanly:\n${output}")
  endif()
  return()
endif()

file(STRINGS ${SOURCE} lines)
set(number 0)
set(marked "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// ${VARIANT}$")
    set(marked ${number})
  endif()
endforeach()
if(marked STREQUAL "")
  message(FATAL_ERROR "no line of ${SOURCE} is marked // ${VARIANT}")
endif()

if(result EQUAL 0)
  message(FATAL_ERROR "${VARIANT} compiled: ${COMPILED_MEANS}")
endif()
get_filename_component(name ${SOURCE} NAME)
string(REGEX MATCHALL "[^\n]*:[0-9]+:[0-9]+: (fatal )?error:[^\n]*" errors "${output}")
if(NOT errors)
  message(FATAL_ERROR "${VARIANT} failed without an error diagnostic:\n${output}")
endif()
foreach(error IN LISTS errors)
  if(NOT error MATCHES "${name}:${marked}:[0-9]+: (fatal )?error:")
    message(FATAL_ERROR "${VARIANT} failed elsewhere than on line ${marked}:\n${output}")
  endif()
endforeach()
message(STATUS "${VARIANT} is refused on line ${marked}")
