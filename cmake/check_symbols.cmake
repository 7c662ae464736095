# The symbols a shared library exports against a Debian symbols file:
#   cmake -DNM=nm -DLIBRARY=libgendata.so.1.0.0 -DSYMBOLS=libgendata1.symbols -DSTAMP=file -P check_symbols.cmake
# Every defined dynamic symbol must be one the file names (NAME@Base VERSION lines), and
# every one it names must be exported; STAMP is written when they agree. Not counted: the
# weak definitions and GNU unique objects (nm's "W", "V" and "u"): the C++ runtime's
# template instantiations and inline functions, and their local statics, which every
# object that uses them carries (more of them where the optimiser inlines less, as in a
# debug build) and the dynamic linker merges. The library's own interface is strong.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed (${status})")
endif()
string(REPLACE "\n" ";" listing "${listing}")
set(exported "")
foreach(line IN LISTS listing)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
    set(name "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_1 MATCHES "^[WVu]$")
      list(APPEND exported "${name}")
    endif()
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
