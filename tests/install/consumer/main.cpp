#include <cstdio>

#include "Public/data/entry/CorvellaVersion.h"
#include "platform/foundation/error.h"

int main() {
  const auto error = HXError::sdk(HXErrorCode::HTTPError);
  std::printf("%s %s\n", corvella::CorvellaVersionString, error.description().c_str());
  return error.code == 101300 ? 0 : 1;
}
