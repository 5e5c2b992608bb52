#pragma once
// The bundled sample venue (resources/sample-venue) as the loopback backend reads it:
// the sync answers of its offline resources, the floor plans it draws floor tiles from,
// and the image URLs its content names.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvella::testing {

// resources/sample-venue in the source tree.
std::filesystem::path sampleVenueFolder();

// A closed ring of (longitude, latitude) points; a polygon is its outer ring, then its holes.
using GeoRing = std::vector<std::pair<double, double>>;
using GeoPolygon = std::vector<GeoRing>;

// What one floor of one building looks like from above.
struct SampleFloorPlan {
  std::vector<GeoPolygon> outline;  // the floor's own geometry
  std::vector<GeoPolygon> rooms;    // the rooms and areas on it
};

struct SampleVenueFiles {
  std::string solutionId;              // res/cr_sync_solutionid.json; also the API key
  std::chrono::sys_seconds timestamp;  // res/cr_sync_timestamp.json
  std::vector<std::string> languages;  // those with a solutions file, sorted
  std::string defaultLanguage;         // the solution's "defaultLanguage"
  // The res files by name without "cr_" and ".json" ("sync_venues_en", "sync_graph").
  std::map<std::string, std::string> files;
  std::string tilesUrl;             // the venue's floor tile URL template, as stored
  std::vector<std::string> styles;  // the venue's style folders, in order
  // Floor plans by building id, then floor index.
  std::map<std::string, std::map<int, SampleFloorPlan>> floorPlans;
  // Every image URL (png, jpg) named anywhere in the content, sorted, each once.
  std::vector<std::string> imageUrls;

  // Reads the folder; throws std::runtime_error when a file it needs is missing or unreadable.
  static SampleVenueFiles read(const std::filesystem::path& folder);
};

}  // namespace corvella::testing
