# planted_verdict(CASE EXPECTED RESULT OUTPUT): the verdict on one run of a check over a
# planted case, for the planted-fault scripts of this folder. EXPECTED "": the check
# must have passed (RESULT 0); else it must have failed and said EXPECTED. A misjudged
# case is appended to `failures` in the caller's scope. CMake wraps a message's lines, so
# the output is compared with each run of whitespace made one space.
function(planted_verdict case expected result output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n${case}: must pass, failed:\n${output}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n${case}: must fail, passed:\n${output}")
  else()
    string(REGEX REPLACE "[ \t\r\n]+" " " said "${output}")
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${case}: must say '${expected}', said:\n${output}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
