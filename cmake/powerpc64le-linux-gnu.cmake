# Debian ppc64el: 64-bit little-endian POWER, long double IBM double-double (two doubles).
# Runs here under qemu-ppc64le.
set(GENDATA_CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(GENDATA_CROSS_RUNNER qemu-ppc64le -L /usr/powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
