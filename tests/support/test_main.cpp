// The entry point of every test binary: the tests never reach out of the machine, so any
// request to a host other than the loopback interface fails at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/net/http.h"

int main(int argc, char** argv) {
  corvella::platform::setLoopbackOnly(true);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
