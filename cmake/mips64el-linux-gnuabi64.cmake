# Debian mips64el: 64-bit little-endian MIPS, long double IEEE binary128. Runs here under
# qemu-mips64el.
set(GENDATA_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(GENDATA_CROSS_RUNNER qemu-mips64el -L /usr/mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
