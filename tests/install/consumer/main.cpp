// An application of its own: includes the SDK's umbrella header alone, links the shared
// library and uses a little of everything (errors, records read from JSON, geometry, the
// main queue, the developer log), so that a symbol the library fails to export breaks the link.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Public/Corvella.h"
#include "platform/graphics/text_measuring.h"

int main() {
  using namespace corvella;
  platform::install();

  const HXError error = HXSDKError(HXErrorCode::HTTPError);
  if (error.code != 101300 || error.domain != HXErrorDomain) return 1;

  const auto room = platform::readJsonRecordFromText<HXLocation>(R"({"id": "r1",
      "geometry": {"type": "Polygon",
        "coordinates": [[[12.50, 55.60], [12.51, 55.60], [12.51, 55.61], [12.50, 55.61], [12.50, 55.60]]]},
      "properties": {"name": "Lab", "floor": 2, "anchor": {"type": "Point", "coordinates": [12.505, 55.605]}}})");
  if (!room || room->name() != "Lab" || !room->hx_polygon()) return 2;
  if (!room->hx_polygon()->containsCoordinate(platform::LocationCoordinate{55.605, 12.505})) return 3;

  bool ran = false;
  platform::DispatchQueue::main().async([&ran] { ran = true; });
  platform::MainLoop::instance().drain();
  if (!ran) return 4;

  std::vector<std::string> logged;
  platform::setLogSink([&logged](platform::LogLevel, std::string_view line) { logged.emplace_back(line); },
                       platform::LogLevel::Warning);
  platform::devLog("dropped", platform::LogLevel::Info);
  platform::devLog("kept", platform::LogLevel::Error);
  platform::setLogSink({});
  if (logged != std::vector<std::string>{"kept"}) return 5;

  // The installed library finds its data folder, with the resource bundle, by itself.
  const auto data = platform::paths().sdkResourcesDirectory;
  if (!std::filesystem::is_directory(data / "Corvella.bundle") || data.filename() != "corvella") return 6;
  // Text is drawn with the fonts the SDK was built with, wherever it is installed.
  const auto families = platform::Font::familyNames();
  const double width = platform::sizeOfText("Corvella", {}).width;
  if (families.empty() || !(width > 0)) return 7;

  std::printf("%s %s %s; SDK data %s; %zu font families\n", CorvellaVersionString,
              error.description().c_str(), room->name().c_str(), data.c_str(), families.size());
  platform::shutdown();
  return 0;
}
