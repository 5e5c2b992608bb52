#include <cstdio>
#include <filesystem>

#include "Public/data/entry/CorvellaVersion.h"
#include "platform/foundation/error.h"
#include "platform/graphics/text_measuring.h"
#include "platform/storage/paths.h"

int main() {
  const auto error = HXError::sdk(HXErrorCode::HTTPError);
  std::printf("%s %s\n", CorvellaVersionString, error.description().c_str());
  // The installed library finds its data folder, with the resource bundle, by itself.
  const auto data = corvella::platform::paths().sdkResourcesDirectory;
  std::printf("SDK data: %s\n", data.c_str());
  const bool bundleFound =
      std::filesystem::is_directory(data / "Corvella.bundle") && data.filename() == "corvella";
  // Text is drawn with the fonts the SDK was built with, wherever it is installed.
  const auto families = corvella::platform::Font::familyNames();
  const double width = corvella::platform::sizeOfText("Corvella", {}).width;
  std::printf("Fonts: %zu families, \"Corvella\" %.1f points wide\n", families.size(), width);
  return error.code == 101300 && bundleFound && !families.empty() && width > 0 ? 0 : 1;
}
