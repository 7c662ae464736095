# Debian armel: 32-bit Arm, soft-float calling convention, long double the same as double.
# Runs here under qemu-arm.
set(GENDATA_CROSS_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GENDATA_CROSS_RUNNER qemu-arm -L /usr/arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
