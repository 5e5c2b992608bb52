#pragma once
// The sample venue's ground floor on a map view: the SDK's map control shows the venue,
// and the demo draws the floor outlines of its buildings and its rooms from the records,
// coloured by type, with labelled markers on a few places (entrances, lifts and the rooms
// visitors look for).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/map_coordinate_bounds.h"
#include "platform/mapkit/map_view.h"

// Puts the ground floor's outlines, rooms and labels on `map`; their bounds, or none when
// the resources cannot be read. Call on the main thread.
std::optional<corvella::platform::MapCoordinateBounds> addSampleVenueGroundFloor(
    const std::shared_ptr<corvella::platform::MapView>& map, const std::filesystem::path& resources,
    const std::string& language);

// The same for any floor (by its index); each shape and marker put on the map goes into
// `added` when given, so that the caller can take them off again.
std::optional<corvella::platform::MapCoordinateBounds> addSampleVenueFloor(
    const std::shared_ptr<corvella::platform::MapView>& map, const std::filesystem::path& resources,
    const std::string& language, double floor,
    std::vector<std::shared_ptr<corvella::platform::Overlay>>* added);

// A map view of `size` points whose camera shows the whole ground floor; none when the
// resources cannot be read. Call on the main thread.
std::shared_ptr<corvella::platform::MapView> makeSampleVenueGroundFloorMap(
    const std::filesystem::path& resources, const std::string& language, corvella::platform::Size size);

// A map view of 1280 x 800 points with the SDK's map control, its content ready and its
// camera on the venue, with the ground floor added, drawn at scale 2 into the PNG file
// `file`; says where it went; false when it cannot.
bool writeSampleVenueGroundFloorPng(const std::filesystem::path& resources, const std::string& language,
                                    const std::filesystem::path& file);
