# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu),
# where long double is not the x87 format. The result runs here under qemu-aarch64.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Debian's cross compiler already knows its headers and libraries; CMAKE_SYSROOT would
# point it at a layout it does not use. Only find_* calls need to be kept out of the host.
set(GENDATA_AARCH64_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${GENDATA_AARCH64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets CMake run the target's programs (try_run, add_test) through user-mode emulation;
# -L makes the emulated loader find the aarch64 C library.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${GENDATA_AARCH64_ROOT})
