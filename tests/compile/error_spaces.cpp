// The platform's failure reasons and the program's error numbers are different spaces:
// on Linux reason 5 is EIO, the program's number 5 is access denied. A value of one
// reaches the other only through ErrorNumberOf. compile_check.cmake compiles this file
// once per variant: the proper conversion must compile, and each variant that mixes the
// spaces must fail to compile, on the line marked with its name and nowhere else.
#include "runtime/runtime_state.h"

uint16_t Translate(platform::CallResult call, IoResult io) {
#if defined(PROPER)
  const IoResult translated{call.value, platform::ErrorNumberOf(call.error)};
  return translated.errorNumber != 0 ? translated.errorNumber : io.errorNumber;
#elif defined(REASON_AS_NUMBER)
  const uint16_t number = call.error; // REASON_AS_NUMBER
  return number != 0 ? number : io.errorNumber;
#elif defined(REASON_INTO_IO_RESULT)
  const IoResult translated{call.value, call.error}; // REASON_INTO_IO_RESULT
  return translated.errorNumber != 0 ? translated.errorNumber : io.errorNumber;
#elif defined(NUMBER_AS_REASON)
  const platform::OsError reason = io.errorNumber; // NUMBER_AS_REASON
  return platform::ErrorNumberOf(reason == platform::OsError::None ? call.error : reason);
#elif defined(NUMBER_INTO_CALL_RESULT)
  const platform::CallResult back{io.value, io.errorNumber}; // NUMBER_INTO_CALL_RESULT
  return platform::ErrorNumberOf(back.error == platform::OsError::None ? call.error : back.error);
#elif defined(COMPARED_ACROSS)
  return call.error == io.errorNumber ? 0 : io.errorNumber; // COMPARED_ACROSS
#else
#error "no variant chosen"
#endif
}
