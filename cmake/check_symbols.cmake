# The symbols a shared library exports against a Debian symbols file:
#   cmake -DNM=nm -DLIBRARY=libgendata.so.1.0.0 -DSYMBOLS=libgendata1.symbols -DSTAMP=file -P check_symbols.cmake
# Every defined dynamic symbol must be one the file names (NAME@Base VERSION lines), and
# every one it names must be exported; STAMP is written when they agree. Not counted: the
# GNU unique objects (nm's "u"), function-local statics of the C++ runtime's inline
# templates that every object using them carries and the dynamic linker merges.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed (${status})")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(exported "")
foreach(line IN LISTS listing)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "u")
    list(APPEND exported "${CMAKE_MATCH_2}")
  endif()
endforeach()

file(STRINGS ${SYMBOLS} entries REGEX "^ ")
set(named "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^ ([^@ ]+)@Base [0-9][^ ]*$")
    message(FATAL_ERROR "${SYMBOLS}: not a symbol line: '${entry}'")
  endif()
  list(APPEND named "${CMAKE_MATCH_1}")
endforeach()

set(unnamed ${exported})
list(REMOVE_ITEM unnamed ${named})
set(missing ${named})
list(REMOVE_ITEM missing ${exported})
if(unnamed OR missing OR NOT named)
  list(JOIN unnamed "\n  " unnamed)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${LIBRARY} and ${SYMBOLS} disagree.\n"
          "Exported, not in the symbols file (add each with the version that brings it):\n  ${unnamed}\n"
          "In the symbols file, not exported (an interface removed needs a new SONAME):\n  ${missing}")
endif()
file(WRITE ${STAMP} "")
