// Corvella's example application: runs the SDK on the bundled sample venue, offline.
#include <cstdio>

#include "corvella_build_config.h"

int main() {
  std::printf("Corvella SDK %s\n", CORVELLA_BUILD_VERSION_STRING);
  return 0;
}
