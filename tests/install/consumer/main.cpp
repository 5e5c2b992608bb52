#include <cstdio>
#include <filesystem>

#include "Public/data/entry/CorvellaVersion.h"
#include "platform/foundation/error.h"
#include "platform/storage/paths.h"

int main() {
  const auto error = HXError::sdk(HXErrorCode::HTTPError);
  std::printf("%s %s\n", CorvellaVersionString, error.description().c_str());
  // The installed library finds its data folder, with the resource bundle, by itself.
  const auto data = corvella::platform::paths().sdkResourcesDirectory;
  std::printf("SDK data: %s\n", data.c_str());
  const bool bundleFound =
      std::filesystem::is_directory(data / "Corvella.bundle") && data.filename() == "corvella";
  return error.code == 101300 && bundleFound ? 0 : 1;
}
