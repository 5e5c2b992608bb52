#pragma once
// The dense 32-bit ids the location core knows the solution's text ids by, one index per
// API key. Location ids, parent ids, type names, category keys and the group words share
// one sequence per key: equal texts meet as equal numbers, whatever role they play. The
// index also keeps the readable keys through which a location finds its venue, building
// or floor ("cr_v_<venue>", "cr_b_<building>", "<building>-<floor>"), and the location
// object last converted under each dense id.
//
// An index lives from the first use of its key until the memory cache drops the other
// keys' tables (clearAllExceptAPIKey) or all of them (clearAll); a key that comes back
// starts again from id 0. Every table is guarded: ids may be handed out, readable keys
// entered and locations registered from any thread.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Private/data/services/HXServices.h"
#include "platform/foundation/mutex.h"

namespace corvella {

class HXLocation;

class HXLocationSourceIndex {
 public:
  // The id a text gets when there is no index (no API key): no location, type, category
  // or parent ever has it, so a filter listing it matches nothing.
  static constexpr std::int32_t kNoIndexId = std::numeric_limits<std::int32_t>::min();

  // The index of the current API key; none without a key.
  static std::shared_ptr<HXLocationSourceIndex> current();
  // The key's index, made on first use.
  static std::shared_ptr<HXLocationSourceIndex> forAPIKey(const std::string& apiKey);
  static void clearAll();
  // Drops every index but the key's; without a key, all of them.
  static void clearAllExceptAPIKey(const std::optional<std::string>& apiKey);

  // The current index's dense id of the text; -1 for no text; kNoIndexId without an index.
  static std::int32_t currentIntId(const std::optional<std::string>& stringId);

  // What the services object's location hooks do: readable keys go into the current
  // index, and the memory cache's clearing drops indexes.
  static HXServices::Locations serviceHooks();

  // The text's dense id, handed out on first use (0, 1, 2, ... in order of first use,
  // passing over numbers already taken); -1 for no text, and nothing is entered.
  std::int32_t intIdforStringId(const std::optional<std::string>& stringId);
  // The text that has the dense id. A number no text has yet is entered under its own
  // decimal text (no later text is given that number); a negative one is only returned
  // as text, since no text can hold it.
  std::string stringIdForIntId(std::int32_t intId);
  // Every text id with its dense id.
  std::map<std::string, std::int32_t> locationIdMap() const;

  void setReadableLocationId(const std::string& readableId, const std::string& locationId);
  std::optional<std::string> readableLocationId(const std::string& readableId) const;
  std::map<std::string, std::string> readableLocationIdMap() const;

  // The location object whose core record was last read under the dense id.
  void setLocationForCRLocationId(std::int32_t crLocationId, std::shared_ptr<HXLocation> location);
  std::shared_ptr<HXLocation> locationForCRLocationId(std::int32_t crLocationId) const;
  // The location registered under the text's dense id, or none; a text the index does not
  // know is not entered (ids from outside, such as a live message's, leave the index as it is).
  std::shared_ptr<HXLocation> locationForStringId(const std::string& stringId) const;

 private:
  mutable platform::Mutex mutex_;  // the fields below
  std::unordered_map<std::string, std::int32_t> locationIdMap_ CORVELLA_GUARDED_BY(mutex_);
  // The texts of locationIdMap_ (its entries stay as long as the index) by dense id.
  std::unordered_map<std::int32_t, const std::string*> stringIdsByIntId_ CORVELLA_GUARDED_BY(mutex_);
  std::int32_t nextIntId_ CORVELLA_GUARDED_BY(mutex_) = 0;
  std::unordered_map<std::string, std::string> readableLocationIdMap_ CORVELLA_GUARDED_BY(mutex_);
  std::unordered_map<std::int32_t, std::shared_ptr<HXLocation>> crLocationIdToHXLocationMap_
      CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
