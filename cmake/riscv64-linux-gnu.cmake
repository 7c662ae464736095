# Debian riscv64: 64-bit RISC-V, long double IEEE binary128. Runs here under qemu-riscv64.
set(GENDATA_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(GENDATA_CROSS_RUNNER qemu-riscv64 -L /usr/riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
