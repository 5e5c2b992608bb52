// HXLocation's live values: the newest accepted update per domain type, kept on the queue
// all locations share (exclusive blocks write, shared blocks read).
#include <cstdint>
#include <limits>

#include "Public/data/LiveData/HXLiveUpdate.h"
#include "Public/data/LiveData/HXPositionLiveUpdate.h"
#include "Public/data/records/HXLocation.h"

namespace corvella {

// An update with a wildcard domain type is turned away, because the type is the key it is stored
// under.
bool HXLocation::assignLiveUpdate(const std::shared_ptr<HXLiveUpdate>& update) {
  if (!update || !update->topic() || !update->topic()->domainType()) return false;
  const std::string type = *update->topic()->domainType();
  // Comparing and replacing share one exclusive block, so two threads cannot both find themselves
  // newer than the same stored update.
  return sharedLocationQueue()->syncBarrierValue([&] {
    auto& stored = rarelySetForWriting().liveUpdates;
    // Only a strictly older update is rejected; one with an equal timestamp replaces the stored
    // one. Returning here also leaves geometry, floor and priority as they were.
    if (const auto it = stored.find(type);
        it != stored.end() &&
        HXLiveUpdate::compareTimestamps(it->second->timestamp(), update->timestamp()) > 0)
      return false;
    if (const auto position = std::dynamic_pointer_cast<HXPositionLiveUpdate>(update)) {
      const auto at = position->position();
      setGeometry(std::make_shared<HXPoint>(at.latitude, at.longitude));
      setFloor(static_cast<double>(position->floor()));
      setPriority(static_cast<double>(std::numeric_limits<std::int32_t>::max()));
      setCrLocation(nullptr);
    }
    stored[type] = update;
    return true;
  });
}

// The shared pointer keeps the update alive for the caller even after a newer one takes its place.
std::shared_ptr<HXLiveUpdate> HXLocation::getLiveUpdateForDomainType(const std::string& domainType) const {
  return sharedLocationQueue()->syncValue([&]() -> std::shared_ptr<HXLiveUpdate> {
    if (!hasRarelySet()) return nullptr;
    const auto& stored = rarelySet().liveUpdates;
    const auto it = stored.find(domainType);
    return it == stored.end() ? nullptr : it->second;
  });
}

// The value is read outside the queue, which works because an update does not change once made.
std::optional<nlohmann::json> HXLocation::getLiveValueForKey(const std::string& key,
                                                             const std::string& domainType) const {
  const auto update = getLiveUpdateForDomainType(domainType);
  return update ? update->getLiveValueForKey(key) : std::nullopt;
}

}  // namespace corvella
