# Debian arm64: 64-bit Arm, long double IEEE binary128. Runs here under qemu-aarch64.
set(GENDATA_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GENDATA_CROSS_RUNNER qemu-aarch64 -L /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
