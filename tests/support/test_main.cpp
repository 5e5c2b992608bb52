// The entry point of every test binary: the tests never reach out of the machine, so any
// request to a host other than the loopback interface fails at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/http.h"

#if defined(__SANITIZE_THREAD__)
// The text stack (glib, fontconfig, harfbuzz, pango, cairo's shared font caches) is not
// built for ThreadSanitizer and hands memory and locks between threads in ways the
// sanitizer cannot see: its checks on library calls made from inside those libraries,
// and its reports on cairo's own locks, are left out.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libfontconfig.so.1\n"
         "called_from_lib:libharfbuzz.so.0\n"
         "called_from_lib:libpango-1.0.so.0\n"
         "called_from_lib:libpangoft2-1.0.so.0\n"
         "called_from_lib:libpangocairo-1.0.so.0\n"
         "mutex:libcairo.so.2\n";
}
#endif

int main(int argc, char** argv) {
  corvella::platform::setLoopbackOnly(true);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
