// The location store (location_store.h). Benchmarks: bench/core_search.cpp,
// bench/core_store_registration.cpp. Plain reference: tests/core/support/plain_search.cpp,
// which reads only the plain tables.
#include "core/store/location_store.h"

#include <algorithm>
#include <cmath>

#include "core/records/byte_text.h"

namespace CRCommon {
namespace {

// The room of a block of word-index slots, unless one location needs more.
constexpr std::size_t kSlotsPerBlock = 4096;
// Prefixes of up to this many bytes are indexed.
constexpr std::size_t kLongestIndexedPrefix = 9;
// The bytes that separate the words of a value.
constexpr const char* kWordSeparators = " ,()";

// The words of a text, split at kWordSeparators with a run of separators counting as
// one: a separator at either end leaves an empty first or last word, and the empty text
// is one empty word. The words point into `text`; `words` is emptied first.
void splitWords(std::string_view text, std::vector<std::string_view>& words) {
  // Each pass cuts one word and then skips the whole run of separators behind it. "(a, b" gives
  // "", "a" and "b": the bracket at byte 0 ends an empty first word, and the comma and space count
  // as one break.
  words.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = text.find_first_of(kWordSeparators, start);
    if (separator == std::string_view::npos) {
      words.push_back(text.substr(start));
      return;
    }
    words.push_back(text.substr(start, separator - start));
    start = text.find_first_not_of(kWordSeparators, separator);
    // Nothing but separators is left, so the text ends in an empty last word: "a b)" gives "a",
    // "b" and "". The empty view still points at the end of the text.
    if (start == std::string_view::npos) {
      words.push_back(text.substr(text.size()));
      return;
    }
  }
}

bool sameBox(const std::optional<LocationBox>& a, const std::optional<LocationBox>& b) {
  // Past this test both boxes exist. When at least one is missing, they count as the same only if
  // both are, so a location that stays without a box causes no change in the spatial index.
  if (!a || !b) return !a && !b;
  return a->min_corner().get<0>() == b->min_corner().get<0>() &&
         a->min_corner().get<1>() == b->min_corner().get<1>() &&
         a->max_corner().get<0>() == b->max_corner().get<0>() &&
         a->max_corner().get<1>() == b->max_corner().get<1>();
}

// A location that names itself as its parent is a root. It gets no entry in children_, so a walk
// down that table does not come back to it through itself.
bool hasParent(const Location& location) { return location.parentId != location.locationId; }

LocationSearchRow searchRowOf(const Location& location) {
  // The values are given by position, so they must follow the order of the fields in
  // LocationSearchRow. The first three share one type, and swapping them would still compile.
  return {location.locationId, location.parentId, location.typeId,
          location.status,     location.altitude, location.isIndoor};
}

LocationPlace placeOf(const Location& location) {
  return {location.geometry.position,
          cheap_ruler::CheapRuler(location.geometry.position.lat, cheap_ruler::CheapRuler::Unit::Metres)};
}

}  // namespace

std::optional<LocationBox> locationBoxOf(const CoordinateBounds& bounds) {
  const double west = bounds.southwest.lng, south = bounds.southwest.lat;
  const double east = bounds.northeast.lng, north = bounds.northeast.lat;
  // The test comes before the corners are ordered because a NaN makes std::min and std::max depend
  // on the order of their arguments. It also equals nothing, so a tree entry holding one could not
  // be matched again for removal.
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

const std::vector<LocationSearchIndexRecord>* LocationStore::findRecords(const std::string& key,
                                                                         const std::string& word) const {
  // The index holds lower-cased words, so the word must be passed lower-cased. Between writes a
  // list found here has at least one record, because commitIndexSlots erases a word with its last
  // record. The pointer holds until a write erases that word.
  const auto words = searchIndex_.find(key);
  if (words == searchIndex_.end()) return nullptr;
  const auto records = words->second.find(word);
  return records == words->second.end() ? nullptr : &records->second;
}

std::optional<std::size_t> LocationStore::idOrderPosition(std::int32_t locationId) const {
  // The binary search needs locationIds_ in ascending order. That does not hold in the middle of
  // storeLocations, which appends ids as they come, so storeLocation asks for a position only when
  // it works incrementally.
  const auto place = std::lower_bound(locationIds_.begin(), locationIds_.end(), locationId);
  if (place == locationIds_.end() || *place != locationId) return std::nullopt;
  return static_cast<std::size_t>(place - locationIds_.begin());
}

void LocationStore::clear() {
  locations_.clear();
  locationIds_.clear();
  locationsInIdOrder_.clear();
  searchRowsInIdOrder_.clear();
  placesInIdOrder_.clear();
  nameOrdersInIdOrder_.clear();
  locationTree_.clear();
  children_.clear();
  searchIndex_.clear();
  wordLengths_.clear();
  // Slots are raw pointers to entries of searchIndex_, so the blocks and ranges have to go
  // whenever the index does. pendingSlots_ may still hold such pointers afterwards; indexTexts and
  // removeLocation empty it before it is used again.
  slotBlocks_.clear();
  slotRanges_.clear();
  allSlots_ = 0;
  unusedSlots_ = 0;
  names_.clear();
  namesInIdOrder_.clear();
}

void LocationStore::reload(std::vector<std::vector<Location>> locationLists) {
  clear();
  storeLocations(std::move(locationLists));
}

void LocationStore::storeLocations(std::vector<std::vector<Location>> locationLists) {
  for (auto& list : locationLists) {
    for (auto& location : list) storeLocation(std::move(location), false);
  }
  std::sort(locationIds_.begin(), locationIds_.end());
  locationsInIdOrder_.clear();
  searchRowsInIdOrder_.clear();
  placesInIdOrder_.clear();
  nameOrdersInIdOrder_.clear();
  namesInIdOrder_.clear();
  names_.clear();
  locationsInIdOrder_.reserve(locationIds_.size());
  // The arrays are built anew from the sorted ids, so each insert lands at the end: ids stored as
  // 7, 3, 5 give positions 0, 1, 2 to 3, 5, 7. This also covers locations that were stored before
  // this call.
  for (const auto id : locationIds_) {
    const CRLocation& location = locations_.find(id)->second;
    locationsInIdOrder_.push_back(&location);
    putSearchData(locationsInIdOrder_.size() - 1, location, true);
    if (const TextProperty* name = location.getTextPropertyNamed(NAME)) {
      namesInIdOrder_.back() = names_.acquireUnnumbered(name->value);
    }
  }
  // The names are numbered once all are known.
  names_.renumber();
  // putSearchData left each name number at kUnnamed, and the numbers exist only since renumber(),
  // so they are copied into the array here.
  refreshNameOrders();
  rebuildTree();
}

void LocationStore::evaluateLocationForDataStore(const Location& location) { storeLocation(location, true); }

void LocationStore::storeLocation(Location incoming, bool incremental) {
  const std::int32_t locationId = incoming.locationId;
  // The box, and below it the comparison of parents, are worked out before `incoming` is moved
  // into the table, since it may not be read after that.
  const auto newBox = locationBoxOf(incoming.geometry.bounds);
  auto stored = locations_.find(locationId);
  const bool isNew = stored == locations_.end();
  // A location is in its parent's list of children exactly while it is stored with that
  // parent, so it joins the list only when it is new or its parent changed.
  const bool joinsParent = isNew || stored->second.parentId != incoming.parentId;
  if (isNew) {
    if (incremental && newBox) locationTree_.insert({*newBox, locationId});
    stored = locations_.emplace(locationId, CRLocation(std::move(incoming))).first;
    if (incremental) {
      const auto place = std::lower_bound(locationIds_.begin(), locationIds_.end(), locationId);
      locationsInIdOrder_.insert(locationsInIdOrder_.begin() + (place - locationIds_.begin()),
                                 &stored->second);
      // The position is taken before the id is inserted, as that insert invalidates `place`. With
      // ids 3 and 7 stored, a new 5 gets position 1 in each array. orderName comes last because it
      // works on the element that putSearchData adds.
      const auto position = static_cast<std::size_t>(place - locationIds_.begin());
      putSearchData(position, stored->second, true);
      locationIds_.insert(place, locationId);
      orderName(position, stored->second);
    } else {
      locationIds_.push_back(locationId);  // put in order once the reload is done
    }
  } else {
    CRLocation& previous = stored->second;
    // The old box is not kept anywhere but made again from the stored bounds, so this has to
    // happen before `previous` is overwritten. The tree finds an entry by its value, which means
    // locationBoxOf must give the same box for the same bounds.
    const auto oldBox = locationBoxOf(previous.geometry.bounds);
    if (incremental && !sameBox(oldBox, newBox)) {
      if (oldBox) locationTree_.remove(LocationTreeEntry{*oldBox, locationId});
      if (newBox) locationTree_.insert({*newBox, locationId});
    }
    if (hasParent(previous) && previous.parentId != incoming.parentId) {
      removeChild(previous.parentId, previous.locationId);
    }
    // Assigning into the existing table node keeps its address, so the pointer in
    // locationsInIdOrder_ stays valid through a refresh.
    previous = CRLocation(std::move(incoming));
    // A reload puts everything searches read in place once it is done.
    if (incremental) {
      // The id is stored and the id order is current in incremental mode, so there is a position
      // to dereference.
      const std::size_t position = *idOrderPosition(locationId);
      putSearchData(position, previous, false);
      orderName(position, previous);
    }
  }
  const Location& location = stored->second;
  if (hasParent(location) && joinsParent) children_[location.parentId].push_back(location.locationId);
  indexTexts(location);
  commitIndexSlots(location.locationId);
}

void LocationStore::indexTexts(const Location& location) {
  // Gathers the slots of all the location's texts; apart from empty new word entries, the index
  // does not change until commitIndexSlots compares them with the earlier ones. The two calls
  // belong together, as an entry made here would otherwise stay without records.
  pendingSlots_.clear();
  for (const auto& property : location.properties) storeSearchIndexForLocation(property.key, property.value);
  const std::string aliasKey(ALIAS);
  for (const auto& alias : location.aliases) storeSearchIndexForLocation(aliasKey, alias);
  const std::string groupNameKey(GROUP_NAME);
  for (const auto groupId : location.groups) {
    const auto group = groups_.find(groupId);
    // A group that is not known at this moment adds no record. If it arrives later through
    // setGroups, the location has to be stored again before its name can be found.
    if (group == groups_.end()) continue;
    const TextProperty* name = group->second.getTextPropertyNamed(NAME);
    if (!name) continue;
    std::string groupName = lowerAscii(name->value);
    trim(groupName);
    storeSearchIndexForLocation(groupNameKey, groupName);
  }
}

void LocationStore::removeLocation(std::int32_t locationId) {
  const auto stored = locations_.find(locationId);
  if (stored == locations_.end()) return;
  const CRLocation& location = stored->second;
  if (const auto box = locationBoxOf(location.geometry.bounds)) {
    locationTree_.remove(LocationTreeEntry{*box, locationId});
  }
  if (hasParent(location)) removeChild(location.parentId, locationId);
  // Committing an empty list of slots takes out all the records the location has. It must run
  // while slotRanges_ still lists them; a location without any indexed text has no range and
  // nothing happens.
  pendingSlots_.clear();
  commitIndexSlots(locationId);
  locations_.erase(stored);
  // `place` serves as the common offset into the parallel arrays, so the id itself is erased last.
  // The children of the removed location keep their list in children_, because they still name it
  // as their parent.
  const auto place = std::lower_bound(locationIds_.begin(), locationIds_.end(), locationId);
  locationsInIdOrder_.erase(locationsInIdOrder_.begin() + (place - locationIds_.begin()));
  searchRowsInIdOrder_.erase(searchRowsInIdOrder_.begin() + (place - locationIds_.begin()));
  placesInIdOrder_.erase(placesInIdOrder_.begin() + (place - locationIds_.begin()));
  nameOrdersInIdOrder_.erase(nameOrdersInIdOrder_.begin() + (place - locationIds_.begin()));
  const auto name = namesInIdOrder_.begin() + (place - locationIds_.begin());
  if (*name) names_.release(**name);
  namesInIdOrder_.erase(name);
  locationIds_.erase(place);
}

void LocationStore::setGroups(const std::vector<Group>& groups) {
  groups_.clear();
  for (const auto& group : groups) groups_.insert_or_assign(group.groupId, CRGroup(group));
}

const std::vector<std::string>& LocationStore::getVectorOfWords(const std::string& text) {
  auto [cached, inserted] = wordCache_.try_emplace(text);
  if (inserted) {
    std::vector<std::string_view> words;
    splitWords(text, words);
    cached->second.assign(words.begin(), words.end());
  }
  return cached->second;
}

void LocationStore::storeSearchIndexForLocation(const std::string& key, std::string_view value) {
  // An empty value has to stop here: the size() - 1 below would wrap around to a huge number.
  if (value.empty()) return;
  const std::string lowered = lowerAscii(value);
  auto& keyEntry = *searchIndex_.try_emplace(key).first;
  addPendingSlot(keyEntry, lowered, lowered.size());
  // The whole value is already in, so prefixes stop one byte short of it. "Room 12" (7 bytes)
  // gives "room 12", then "r", "ro", "roo", "room", "room" again from "room " and "room 1", then
  // the words "room" and "12", each with length 7. Repeated slots are kept, so "room" gets three
  // equal records.
  const std::size_t longestPrefix = std::min(kLongestIndexedPrefix, lowered.size() - 1);
  for (std::size_t n = 1; n <= longestPrefix; ++n) {
    addPendingSlot(keyEntry, trimEnd(std::string_view(lowered).substr(0, n)), lowered.size());
  }
  // A value without a separator is one word, which the whole value already stands for.
  if (lowered.find_first_of(kWordSeparators) == std::string::npos) return;
  // Split afresh rather than through the word cache: cheaper than a cache entry for each
  // value of a first registration.
  splitWords(lowered, splitWords_);
  if (splitWords_.size() < 2) return;
  // The views point into `lowered`, which ends with this call, so splitWords_ must not be read
  // afterwards. addPendingSlot copies a word that is new to the table.
  for (const auto word : splitWords_) {
    if (word.size() >= 2) addPendingSlot(keyEntry, word, lowered.size());
  }
}

void LocationStore::addPendingSlot(SearchIndex::value_type& keyEntry, std::string_view word,
                                   std::uint64_t valueLength) {
  WordTable& words = keyEntry.second;
  auto wordEntry = words.find(word);
  if (wordEntry == words.end()) wordEntry = words.emplace(std::string(word), WordTable::mapped_type()).first;
  // The slot keeps the addresses of both map entries. An unordered_map leaves its elements in
  // place when it grows, so the addresses hold until the entry itself is erased.
  pendingSlots_.push_back(IndexSlot{&keyEntry, &*wordEntry, valueLength});
}

void LocationStore::appendRecord(const IndexSlot& slot, std::int32_t locationId) {
  auto& records = slot.wordEntry->second;
  // A word enters the length index with its first record. The counterpart is removeWord in
  // commitIndexSlots, which runs when the last record goes.
  if (records.empty()) wordLengths_.addWord(slot.keyEntry->first, slot.wordEntry->first, &records);
  records.push_back({locationId, slot.valueLength});
}

void LocationStore::commitIndexSlots(std::int32_t locationId) {
  // Slots are ordered by the address of their word entry, which serves only to bring equal words
  // together, and then by length. Two slots are equal when neither comes before the other.
  const auto bySlot = [](const IndexSlot& a, const IndexSlot& b) {
    return a.wordEntry != b.wordEntry ? a.wordEntry < b.wordEntry : a.valueLength < b.valueLength;
  };
  auto stored = slotRanges_.find(locationId);
  if (stored == slotRanges_.end()) {
    // A new location: every record is new.
    for (const auto& slot : pendingSlots_) appendRecord(slot, locationId);
    if (!pendingSlots_.empty()) keepPendingSlots(slotRanges_[locationId]);
    return;
  }
  // A refresh or a deletion: records that stay the same stay where they are, so a live
  // update that changes no text leaves the (possibly long) word lists alone.
  SlotRange& range = stored->second;
  IndexSlot* const previousBegin = slotsOf(range);
  IndexSlot* const previousEnd = previousBegin + range.count;
  std::sort(previousBegin, previousEnd, bySlot);
  std::sort(pendingSlots_.begin(), pendingSlots_.end(), bySlot);
  std::vector<IndexSlot> gone;
  auto old = previousBegin;
  // Merges the two sorted lists. When "ab" becomes "ac", the slot for "a" with length 2 is kept,
  // "ac" is appended and "ab" is gone. Additions precede removals for a reason: when "ab" becomes
  // "abc", the words "a" and "ab" get their records of length 3 before losing those of length 2,
  // so their entries, which pending slots point to, are not erased.
  for (const auto& slot : pendingSlots_) {
    while (old != previousEnd && bySlot(*old, slot)) gone.push_back(*old++);
    if (old != previousEnd && !bySlot(slot, *old)) {
      ++old;  // kept as it is
    } else {
      appendRecord(slot, locationId);
    }
  }
  gone.insert(gone.end(), old, previousEnd);

  // `gone` is sorted by word: take each word's records out in one pass over its list.
  for (auto first = gone.begin(); first != gone.end();) {
    const auto last =
        std::find_if(first, gone.end(), [&](const IndexSlot& s) { return s.wordEntry != first->wordEntry; });
    auto& records = first->wordEntry->second;
    auto write = records.begin();
    auto pending = first;  // [pending, last): the records of this word still to take out
    for (auto read = records.begin(); read != records.end(); ++read) {
      const bool remove =
          pending != last && read->locationId == locationId &&
          std::any_of(pending, last, [&](const IndexSlot& s) { return s.valueLength == read->valueLength; });
      if (remove) {
        // Each slot cancels one record: the matched one is swapped to the front and left behind.
        // With two slots of length 5 and three such records, the first two go and the third stays.
        // The records that stay keep their order.
        const auto match = std::find_if(
            pending, last, [&](const IndexSlot& s) { return s.valueLength == read->valueLength; });
        std::iter_swap(pending, match);
        ++pending;
        continue;
      }
      *write++ = *read;
    }
    records.erase(write, records.end());
    if (records.empty()) {
      // The length index is told first, because the word passed to it is the string inside the
      // entry erased next. The key goes too once it has no words left.
      wordLengths_.removeWord(first->keyEntry->first, first->wordEntry->first, &records);
      WordTable& words = first->keyEntry->second;
      words.erase(words.find(first->wordEntry->first));
      if (words.empty()) searchIndex_.erase(searchIndex_.find(first->keyEntry->first));
    }
    first = last;
  }

  if (pendingSlots_.empty()) {
    unusedSlots_ += range.capacity;
    slotRanges_.erase(stored);
  } else {
    keepPendingSlots(range);
  }
  // Compacting walks slotRanges_ and copies what the ranges list, so it has to wait until this
  // location's range is up to date or erased.
  compactIndexSlots();
}

void LocationStore::keepPendingSlots(SlotRange& range) {
  // A range just made has capacity 0, so it takes fresh room and adds nothing to the unused count.
  // A shorter list stays where it is: 5 slots in room for 8 leave the capacity at 8, so a later
  // list of 8 fits again.
  if (pendingSlots_.size() > range.capacity) {
    unusedSlots_ += range.capacity;
    appendSlots(range, pendingSlots_.data(), pendingSlots_.size());
  } else {
    std::copy(pendingSlots_.begin(), pendingSlots_.end(), slotsOf(range));
    range.count = pendingSlots_.size();
  }
}

void LocationStore::appendSlots(SlotRange& range, const IndexSlot* slots, std::size_t count) {
  // Only the last block is tried. With 4090 of 4096 slots taken, a list of 10 opens a new block,
  // and a list of 5000 gets a block of exactly that many. The slots passed in must not lie in the
  // block they are added to, as a vector cannot insert a range of itself.
  if (slotBlocks_.empty() || slotBlocks_.back().capacity() - slotBlocks_.back().size() < count) {
    slotBlocks_.emplace_back().reserve(std::max(kSlotsPerBlock, count));
  }
  std::vector<IndexSlot>& block = slotBlocks_.back();
  range.block = slotBlocks_.size() - 1;
  range.first = block.size();
  range.count = count;
  range.capacity = count;
  block.insert(block.end(), slots, slots + count);
  allSlots_ += count;
}

void LocationStore::compactIndexSlots() {
  // With 100 slots in the blocks, 50 unused ones are left alone and 51 start the copying, so its
  // cost is spread over many updates.
  if (unusedSlots_ <= allSlots_ / 2) return;
  const std::vector<std::vector<IndexSlot>> blocks = std::move(slotBlocks_);
  slotBlocks_.clear();
  allSlots_ = 0;
  unusedSlots_ = 0;
  for (auto& [locationId, range] : slotRanges_) {
    // The old blocks live on in `blocks` while they are copied from. The source address and the
    // count are worked out before the call overwrites the range. Spare capacity is dropped, since
    // each range gets room for just its count.
    appendSlots(range, blocks[range.block].data() + range.first, range.count);
  }
}

void LocationStore::putSearchData(std::size_t position, const Location& location, bool insert) {
  const auto at = static_cast<std::ptrdiff_t>(position);
  if (insert) {
    searchRowsInIdOrder_.insert(searchRowsInIdOrder_.begin() + at, searchRowOf(location));
    placesInIdOrder_.insert(placesInIdOrder_.begin() + at, placeOf(location));
    // The name arrays get their element here as well, so that the four arrays keep equal lengths
    // and one position fits them all. An update in place leaves the name alone, because orderName
    // needs the old handle to compare with.
    nameOrdersInIdOrder_.insert(nameOrdersInIdOrder_.begin() + at, NaturalNameOrder::kUnnamed);
    namesInIdOrder_.insert(namesInIdOrder_.begin() + at, std::nullopt);
  } else {
    searchRowsInIdOrder_[position] = searchRowOf(location);
    placesInIdOrder_[position] = placeOf(location);
  }
}

void LocationStore::orderName(std::size_t position, const Location& location) {
  const TextProperty* name = findTextPropertyNamed(location.properties, NAME);
  std::optional<NaturalNameOrder::Handle>& held = namesInIdOrder_[position];
  if (name && held && NaturalNameOrder::nameOf(*held) == name->value) return;  // numbered already
  if (held) {
    names_.release(*held);
    held.reset();
  }
  nameOrdersInIdOrder_[position] = NaturalNameOrder::kUnnamed;
  if (!name) return;
  bool renumbered = false;
  // The handle is stored before the numbers are refreshed, so refreshNameOrders also sets the
  // number at this position.
  held = names_.acquire(name->value, renumbered);
  if (renumbered) {
    refreshNameOrders();
  } else {
    nameOrdersInIdOrder_[position] = NaturalNameOrder::numberOf(*held);
  }
}

void LocationStore::refreshNameOrders() {
  for (std::size_t position = 0; position < namesInIdOrder_.size(); ++position) {
    const auto& name = namesInIdOrder_[position];
    nameOrdersInIdOrder_[position] = name ? NaturalNameOrder::numberOf(*name) : NaturalNameOrder::kUnnamed;
  }
}

void LocationStore::removeChild(std::int32_t parentId, std::int32_t childId) {
  const auto siblings = children_.find(parentId);
  if (siblings == children_.end()) return;
  std::erase(siblings->second, childId);
  // An emptied list is dropped, so a parent found in children_ has at least one child.
  // storeLocation makes the list again when a child joins.
  if (siblings->second.empty()) children_.erase(siblings);
}

void LocationStore::rebuildTree() {
  std::vector<LocationTreeEntry> entries;
  entries.reserve(locations_.size());
  for (const auto& [locationId, location] : locations_) {
    if (const auto box = locationBoxOf(location.geometry.bounds)) entries.emplace_back(*box, locationId);
  }
  locationTree_ = LocationTree(entries);  // packed in one go
}

}  // namespace CRCommon
