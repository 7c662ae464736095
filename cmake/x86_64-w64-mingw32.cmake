# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64). The x87
# unit is there, so this is the hardware form; the results run here under wine64.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(GENDATA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GENDATA_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GENDATA_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${GENDATA_MINGW_TRIPLET}-windres)

# Only find_* calls need to be kept out of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${GENDATA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
