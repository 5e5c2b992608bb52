/*
 * Keeps locations by id together with what is derived from them: a sorted id list, a tree of
 * boxes, child lists per parent and a word index for text search. Reloads and single updates both
 * go through storeLocation, which takes back what the previous version of a location left behind
 * before adding the new one. indexSlots_ remembers where a location stands in the word index, so
 * cleaning up needs no full scan. Group names are read while a location is being indexed, so
 * groups have to be set before the locations that use them.
 */
#include "core/location_store.h"

#include <algorithm>
#include <cmath>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "core/byte_text.h"

namespace CRCommon {
namespace {

// Prefixes of up to this many bytes are indexed.
constexpr std::size_t kLongestIndexedPrefix = 9;

// Two missing boxes count as equal, so a location that stays without a box leaves the tree alone.
bool sameBox(const std::optional<LocationBox>& a, const std::optional<LocationBox>& b) {
  if (!a || !b) return !a && !b;
  return a->min_corner().get<0>() == b->min_corner().get<0>() && a->min_corner().get<1>() == b->min_corner().get<1>() &&
         a->max_corner().get<0>() == b->max_corner().get<0>() && a->max_corner().get<1>() == b->max_corner().get<1>();
}

// A location at the top of the hierarchy names itself as its parent.
bool hasParent(const Location& location) { return location.parentId != location.locationId; }

}  // namespace

// x is longitude and y latitude. Each axis is put in order by itself: west 12 and east 10 become
// 10 to 12. The same bounds give the same box each time, which lets tree entries be removed by
// computing their box anew.
std::optional<LocationBox> locationBoxOf(const CoordinateBounds& bounds) {
  const double west = bounds.southwest.lng, south = bounds.southwest.lat;
  const double east = bounds.northeast.lng, north = bounds.northeast.lat;
  if (!std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east) || !std::isfinite(north)) {
    return std::nullopt;
  }
  return LocationBox{LocationPoint{std::min(west, east), std::min(south, north)},
                     LocationPoint{std::max(west, east), std::max(south, north)}};
}

const CRLocation* LocationStore::findLocation(std::int32_t locationId) const {
  const auto found = locations_.find(locationId);
  return found == locations_.end() ? nullptr : &found->second;
}

// The word is matched as it was indexed, after lowerAscii, so callers must pass it in that form.
const std::vector<LocationSearchIndexRecord>* LocationStore::findRecords(const std::string& key,
                                                                          const std::string& word) const {
  const auto words = searchIndex_.find(key);
  if (words == searchIndex_.end()) return nullptr;
  const auto records = words->second.find(word);
  return records == words->second.end() ? nullptr : &records->second;
}

// Groups and the word cache survive a reload. Of several locations with the same id, the last one
// stays.
void LocationStore::reload(const std::vector<std::vector<Location>>& locationLists) {
  locations_.clear();
  locationIds_.clear();
  locationTree_.clear();
  children_.clear();
  searchIndex_.clear();
  indexSlots_.clear();
  for (const auto& list : locationLists) {
    for (const auto& location : list) storeLocation(location, false);
  }
  std::sort(locationIds_.begin(), locationIds_.end());
  rebuildTree();
}

void LocationStore::evaluateLocationForDataStore(const Location& location) { storeLocation(location, true); }

// With updateTree false, the tree and the order of locationIds_ are left for reload to finish.
void LocationStore::storeLocation(const Location& location, bool updateTree) {
  const auto newBox = locationBoxOf(location.geometry.bounds);
  auto stored = locations_.find(location.locationId);
  if (stored == locations_.end()) {
    if (updateTree && newBox) locationTree_.insert({*newBox, location.locationId});
    if (updateTree) {
      locationIds_.insert(std::lower_bound(locationIds_.begin(), locationIds_.end(), location.locationId),
                          location.locationId);
    } else {
      locationIds_.push_back(location.locationId);  // sorted once the reload is done
    }
    stored = locations_.emplace(location.locationId, CRLocation(location)).first;
  } else {
    CRLocation& previous = stored->second;
    const auto oldBox = locationBoxOf(previous.geometry.bounds);
    if (updateTree && !sameBox(oldBox, newBox)) {
      if (oldBox) locationTree_.remove(LocationTreeEntry{*oldBox, location.locationId});
      if (newBox) locationTree_.insert({*newBox, location.locationId});
    }
    if (hasParent(previous) && previous.parentId != location.parentId) {
      removeChild(previous.parentId, previous.locationId);
    }
    // This has to come before the new texts are indexed: removal goes by location id and would
    // take the new records too.
    removeIndexRecords(location.locationId);
    previous = CRLocation(location);
  }
  if (hasParent(location)) addChild(location.parentId, location.locationId);
  indexTexts(location);
}

void LocationStore::indexTexts(const Location& location) {
  for (const auto& property : location.properties) {
    storeSearchIndexForLocation(location.locationId, property.key, property.value);
  }
  const std::string aliasKey(ALIAS);
  for (const auto& alias : location.aliases) storeSearchIndexForLocation(location.locationId, aliasKey, alias);
  const std::string groupNameKey(GROUP_NAME);
  for (const auto groupId : location.groups) {
    const auto group = groups_.find(groupId);
    if (group == groups_.end()) continue;
    const TextProperty* name = group->second.getTextPropertyNamed(NAME);
    if (!name) continue;
    std::string groupName = lowerAscii(name->value);
    trim(groupName);
    storeSearchIndexForLocation(location.locationId, groupNameKey, groupName);
  }
}

// Derived entries go while the stored location can still be read, as its box and parent say what
// to remove. The list of its own children stays.
void LocationStore::removeLocation(std::int32_t locationId) {
  const auto stored = locations_.find(locationId);
  if (stored == locations_.end()) return;
  const CRLocation& location = stored->second;
  if (const auto box = locationBoxOf(location.geometry.bounds)) {
    locationTree_.remove(LocationTreeEntry{*box, locationId});
  }
  if (hasParent(location)) removeChild(location.parentId, locationId);
  removeIndexRecords(locationId);
  locations_.erase(stored);
  locationIds_.erase(std::lower_bound(locationIds_.begin(), locationIds_.end(), locationId));
}

void LocationStore::setGroups(const std::vector<Group>& groups) {
  groups_.clear();
  for (const auto& group : groups) groups_.insert_or_assign(group.groupId, CRGroup(group));
}

// Adjacent separators count as one, but a separator at either end still yields an empty word:
// "cafe (north)" splits into "cafe", "north" and "".
const std::vector<std::string>& LocationStore::getVectorOfWords(const std::string& text) {
  auto [cached, inserted] = wordCache_.try_emplace(text);
  if (inserted) {
    boost::algorithm::split(cached->second, text, boost::algorithm::is_any_of(" ,()"),
                            boost::algorithm::token_compress_on);
  }
  return cached->second;
}

// Indexes a text whole, by its leading bytes and by its words. "Main Hall" goes in as "main hall",
// under prefixes from "m" to "main hal", and as "main" and "hall". Each record carries the length
// of the whole text, here 9, not that of the indexed word.
void LocationStore::storeSearchIndexForLocation(std::int32_t locationId, const std::string& key,
                                                std::string_view value) {
  if (value.empty()) return;
  const std::string lowered = lowerAscii(value);
  const LocationSearchIndexRecord record{locationId, lowered.size()};
  appendRecord(locationId, key, lowered, record);
  // The full text is stored already, so prefixes stop at least a byte short of it. The empty check
  // above keeps the subtraction from wrapping.
  const std::size_t longestPrefix = std::min(kLongestIndexedPrefix, lowered.size() - 1);
  for (std::size_t n = 1; n <= longestPrefix; ++n) {
    appendRecord(locationId, key, trimEnd(std::string_view(lowered).substr(0, n)), record);
  }
  const auto& words = getVectorOfWords(lowered);
  if (words.size() < 2) return;
  for (const auto& word : words) {
    // Leaves out one-byte words and the empty pieces that separators at the ends produce.
    if (word.size() >= 2) appendRecord(locationId, key, word, record);
  }
}

// The slot points into both tables, so their elements must stay in place while the tables grow.
void LocationStore::appendRecord(std::int32_t locationId, const std::string& key, std::string_view word,
                                 LocationSearchIndexRecord record) {
  auto keyEntry = searchIndex_.try_emplace(key).first;
  auto wordEntry = keyEntry->second.try_emplace(std::string(word)).first;
  wordEntry->second.push_back(record);
  indexSlots_[locationId].push_back(IndexSlot{&*keyEntry, &*wordEntry});
}

void LocationStore::removeIndexRecords(std::int32_t locationId) {
  const auto slotsEntry = indexSlots_.find(locationId);
  if (slotsEntry == indexSlots_.end()) return;
  auto& slots = slotsEntry->second;
  // A location can stand several times under one word; each word list is cleaned once.
  std::sort(slots.begin(), slots.end(),
            [](const IndexSlot& a, const IndexSlot& b) { return a.wordEntry < b.wordEntry; });
  slots.erase(std::unique(slots.begin(), slots.end(),
                          [](const IndexSlot& a, const IndexSlot& b) { return a.wordEntry == b.wordEntry; }),
              slots.end());
  for (const auto& slot : slots) {
    auto& records = slot.wordEntry->second;
    std::erase_if(records, [locationId](const LocationSearchIndexRecord& r) { return r.locationId == locationId; });
    // Emptied entries are dropped, so findRecords answers null instead of an empty list. A key
    // goes only with its last word, so no later slot can still point into it.
    if (!records.empty()) continue;
    WordTable& words = slot.keyEntry->second;
    words.erase(words.find(slot.wordEntry->first));
    if (words.empty()) searchIndex_.erase(searchIndex_.find(slot.keyEntry->first));
  }
  indexSlots_.erase(slotsEntry);
}

// Storing a location again under the same parent gets here again, so a child already listed is not
// added twice.
void LocationStore::addChild(std::int32_t parentId, std::int32_t childId) {
  auto& siblings = children_[parentId];
  if (std::find(siblings.begin(), siblings.end(), childId) == siblings.end()) siblings.push_back(childId);
}

void LocationStore::removeChild(std::int32_t parentId, std::int32_t childId) {
  const auto siblings = children_.find(parentId);
  if (siblings == children_.end()) return;
  std::erase(siblings->second, childId);
  if (siblings->second.empty()) children_.erase(siblings);
}

void LocationStore::rebuildTree() {
  std::vector<LocationTreeEntry> entries;
  entries.reserve(locations_.size());
  for (const auto& [locationId, location] : locations_) {
    // Locations without a finite box stay out of the tree but can still be found by id.
    if (const auto box = locationBoxOf(location.geometry.bounds)) entries.emplace_back(*box, locationId);
  }
  locationTree_ = LocationTree(entries);  // packed in one go
}

}  // namespace CRCommon
