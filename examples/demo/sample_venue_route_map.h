#pragma once
// A route drawn on the map, leg by leg: the SDK's map control shows the sample venue and
// the SDK's directions renderer draws one leg after the other, switching the control's
// floor when a leg lies on another floor, as an application wires the two.
#include <filesystem>
#include <memory>
#include <string>

#include "Public/routing/HXRoute.h"

// Draws each leg of `route` on a 1280 x 800 point map view, over the rooms of its floor
// from the sample venue's `resources`, into the PNG file "sample-venue-route-leg-<n>.png"
// (n from 1) in `folder`, at scale 2; says where they went; false when a leg could not be
// drawn or written. Call on the main thread.
bool writeSampleVenueRoutePngs(const std::shared_ptr<corvella::HXRoute>& route,
                               const std::filesystem::path& resources, const std::string& language,
                               const std::filesystem::path& folder);
