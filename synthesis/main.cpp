// gendata: a test data set for curve fitting, its noise statistics and "TEST.DTA".
// Takes no arguments and reads no input.
#include "runtime/runtime.h"
#include "synthesis/synthesis.h"

int main() {
  Startup();
  RunSequence();
}
