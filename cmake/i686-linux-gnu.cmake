# Debian i386: 32-bit x86, long double the x87 format (12 bytes of storage). The x86-64
# kernel runs its programs directly; the cross C library's own loader finds that library
# (the host may have no 32-bit C library of its own).
set(GENDATA_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GENDATA_CROSS_RUNNER /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
