# Cross build with one of Debian's cross compilers (g++-TRIPLET), included by the
# per-target toolchain files beside it after they set:
#   GENDATA_CROSS_TRIPLET   the GNU triplet, also the C library's folder /usr/TRIPLET
#   CMAKE_SYSTEM_PROCESSOR  the target processor, as CMake names it
#   GENDATA_CROSS_RUNNER    the command that runs the target's programs on this machine
#                           (qemu-ARCH with -L, or the target's own loader)

set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GENDATA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GENDATA_CROSS_TRIPLET}-g++)

# Debian's cross compiler already knows its headers and libraries; CMAKE_SYSROOT would
# point it at a layout it does not use. Only find_* calls need to be kept out of the host.
set(GENDATA_CROSS_ROOT /usr/${GENDATA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${GENDATA_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets CMake run the target's programs (try_run, add_test), and tests/cross find how to
# run them, in the configured cache.
set(CMAKE_CROSSCOMPILING_EMULATOR ${GENDATA_CROSS_RUNNER})
