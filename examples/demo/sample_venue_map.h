#pragma once
// The sample venue's ground floor on a map view: the floor outlines of its buildings and
// its rooms from the records, coloured by type, with labelled markers on a few places
// (entrances, lifts and the rooms visitors look for).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/drawing_geometry.h"
#include "platform/mapkit/map_view.h"

// A map view of `size` points whose camera shows the whole ground floor; none when the
// resources cannot be read. Call on the main thread.
std::shared_ptr<corvella::platform::MapView> makeSampleVenueGroundFloorMap(
    const std::filesystem::path& resources, const std::string& language, corvella::platform::Size size);

// Draws that map at 1280 x 800 points, scale 2, into the PNG file `file` and says where it
// went; false when it cannot.
bool writeSampleVenueGroundFloorPng(const std::filesystem::path& resources, const std::string& language,
                                    const std::filesystem::path& file);
