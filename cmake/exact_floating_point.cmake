# The floating-point flags that give the same bytes on every processor.
#
# GENDATA_FP_FLAGS, for the programs' targets: no reassociation, no contraction of a*b+c
# into a fused multiply-add (the default on several targets), no fast-math.
# On 32-bit x86 every target computes double in SSE2 registers: the x87 would hold double
# values at its wider precision between statements and round them where the compiler
# spills, not where the program stores them. long double stays on the x87 unit.

set(GENDATA_FP_FLAGS -ffp-contract=off -fno-fast-math -fno-unsafe-math-optimizations
                     -frounding-math -fno-finite-math-only)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
