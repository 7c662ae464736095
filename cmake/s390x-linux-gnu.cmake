# Debian s390x: 64-bit IBM Z, big-endian, long double IEEE binary128. Runs here under
# qemu-s390x.
set(GENDATA_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(GENDATA_CROSS_RUNNER qemu-s390x -L /usr/s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
