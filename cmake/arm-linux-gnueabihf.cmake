# Debian armhf: 32-bit Arm with VFP registers, long double the same as double. Runs here
# under qemu-arm.
set(GENDATA_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GENDATA_CROSS_RUNNER qemu-arm -L /usr/arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
