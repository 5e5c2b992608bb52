// The entry point of every test binary: the tests never reach out of the machine, so any
// request to a host other than the loopback interface fails at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/http.h"

// Sanitizer settings of every test binary, in sanitized builds (the environment's
// *SAN_OPTIONS still add to them): a report stops the binary with a stack, and only the
// documented suppressions under scripts/sanitizers/ apply.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
extern "C" const char* __lsan_default_options() {
  return "suppressions=" CORVELLA_SOURCE_DIR "/scripts/sanitizers/lsan.supp:print_suppressions=0";
}
extern "C" const char* __tsan_default_options() {
  return "suppressions=" CORVELLA_SOURCE_DIR
         "/scripts/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1";
}

int main(int argc, char** argv) {
  corvella::platform::setLoopbackOnly(true);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
