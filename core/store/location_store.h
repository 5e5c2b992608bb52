#pragma once
// The location store: the stored locations, the spatial index of their boxes, the
// parent-to-children table, the groups and the word index the text search looks
// words up in. Writers change it one call at a time; searches read it through a
// const reference, and every const member only looks up, so several searches may read
// it at once while no writer runs.
//
// What searches read is also kept in arrays in id order, with the names' natural order
// as numbers. Benchmarks: bench/core_search.cpp, bench/core_store_registration.cpp.
// Plain reference: tests/core/support/plain_search.cpp, which reads only the plain
// tables (tests/core/search/rank_search_reference_test.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/records/location_records.h"
#include "core/search/cheap_ruler.h"
#include "core/store/location_tables.h"
#include "core/store/natural_name_order.h"
#include "core/store/word_length_index.h"

namespace CRCommon {

// The box a location is kept under in the spatial index: x = longitude, y = latitude.
// Corners given the wrong way round are put in order on each axis; a box with a
// corner that is not a finite number has no box and stays out of the spatial index.
std::optional<LocationBox> locationBoxOf(const CoordinateBounds& bounds);

// The fields of a stored location that the search's filter reads.
struct LocationSearchRow {
  std::int32_t locationId = 0;
  std::int32_t parentId = 0;
  std::int32_t typeId = 0;
  std::uint32_t status = 0;
  float altitude = 0;
  bool isIndoor = false;
};

// Where a stored location is, for the near score.
struct LocationPlace {
  Coordinate position;
  // The metre ruler at the location's own latitude: it costs a cosine to make.
  cheap_ruler::CheapRuler ruler{0.0, cheap_ruler::CheapRuler::Unit::Metres};
};

class LocationStore {
 public:
  // --- Reads (safe side by side) ---
  const LocationTable& locations() const { return locations_; }
  const CRLocation* findLocation(std::int32_t locationId) const;
  // Every stored id, ascending: the order of a search that does not sort.
  const std::vector<std::int32_t>& locationIds() const { return locationIds_; }
  // The stored locations in the order of locationIds(), for walks over all of them.
  const std::vector<const CRLocation*>& locationsInIdOrder() const { return locationsInIdOrder_; }
  // What a search reads of each stored location, in the order of locationIds(): kept
  // side by side in arrays, a walk over all locations reads a few bytes each instead of
  // the scattered whole records, and only the arrays it needs. The filter's fields; the
  // places for the near score; where each location's "name" stands in the natural order
  // of the stored names (NaturalNameOrder; NaturalNameOrder::kUnnamed without one).
  const std::vector<LocationSearchRow>& searchRowsInIdOrder() const { return searchRowsInIdOrder_; }
  const std::vector<LocationPlace>& placesInIdOrder() const { return placesInIdOrder_; }
  const std::vector<std::uint64_t>& nameOrdersInIdOrder() const { return nameOrdersInIdOrder_; }
  // The position of a stored id in locationIds(), or none.
  std::optional<std::size_t> idOrderPosition(std::int32_t locationId) const;
  const LocationTree& locationTree() const { return locationTree_; }
  const ChildrenTable& children() const { return children_; }
  const GroupTable& groups() const { return groups_; }
  const SearchIndex& searchIndex() const { return searchIndex_; }
  // The distinct words of searchIndex() by key and length, for the fuzzy text stage.
  const WordLengthIndex& wordLengthIndex() const { return wordLengths_; }
  // The records under a key and an indexed word, or null.
  const std::vector<LocationSearchIndexRecord>* findRecords(const std::string& key,
                                                            const std::string& word) const;

  // --- Writes (one at a time, with no search running) ---
  // Empties the store but its groups and word cache.
  void clear();
  // Stores the lists' locations in order, as one refresh or new location after the
  // other would (a location with an id already stored refreshes it), but builds the
  // spatial index and the id order once at the end. The records are taken over.
  void storeLocations(std::vector<std::vector<Location>> locationLists);
  // clear(), then storeLocations().
  void reload(std::vector<std::vector<Location>> locationLists);
  // Stores a new location or refreshes a stored one, replacing its box, its place in
  // the children table and every word-index record made from its earlier texts.
  void evaluateLocationForDataStore(const Location& location);
  // Removes the location's entry, box, word-index records and place in its parent's
  // list of children. Ids that are not stored are passed over.
  void removeLocation(std::int32_t locationId);
  // Replaces the groups. Group names reach the word index when a location is stored.
  void setGroups(const std::vector<Group>& groups);

  // The words of a text, split at " ,()" with runs of separators counting as one;
  // cached by the text itself.
  const std::vector<std::string>& getVectorOfWords(const std::string& text);

 private:
  // One word-index record of a location and where it lives, so that a refresh or a
  // deletion finds it without searching the whole index.
  struct IndexSlot {
    SearchIndex::value_type* keyEntry;
    WordTable::value_type* wordEntry;
    std::uint64_t valueLength;
  };

  // Where a location's word-index records are listed: `count` slots from `first` in
  // slotBlocks_[block], in room for `capacity` of them.
  struct SlotRange {
    std::size_t block = 0;
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t capacity = 0;
  };

  // Incremental: keeps the spatial index and the id order current; otherwise a reload
  // builds them once at its end.
  void storeLocation(Location location, bool incremental);
  // Indexes a value under a key for a location: the whole lower-cased value, its
  // prefixes of 1 to 9 bytes (trailing whitespace removed) and, for a value of several
  // words, each word of 2 bytes or more. The records are gathered in pendingSlots_.
  void storeSearchIndexForLocation(const std::string& key, std::string_view value);
  void addPendingSlot(SearchIndex::value_type& keyEntry, std::string_view word, std::uint64_t valueLength);
  void indexTexts(const Location& location);
  void appendRecord(const IndexSlot& slot, std::int32_t locationId);
  // Makes the location's records those of pendingSlots_, touching only the word lists
  // whose records differ from the ones it has.
  void commitIndexSlots(std::int32_t locationId);
  // Lists pendingSlots_ as the location's slots: in its range when they fit, else in
  // fresh room of the last block.
  void keepPendingSlots(SlotRange& range);
  // Copies slots to fresh room in the last block, or in a new one when they do not fit.
  void appendSlots(SlotRange& range, const IndexSlot* slots, std::size_t count);
  IndexSlot* slotsOf(const SlotRange& range) { return slotBlocks_[range.block].data() + range.first; }
  // Drops the room of ranges given up once it outweighs the slots in use.
  void compactIndexSlots();
  // Writes what searches read of the location at a position of the id order, in place
  // or inserted there (an inserted location without a name until orderName()).
  void putSearchData(std::size_t position, const Location& location, bool insert);
  // Takes the name of the location at a position of the id order into the name order,
  // releasing the one it had, and sets its number; when the order numbered every name
  // again, every location's number.
  void orderName(std::size_t position, const Location& location);
  void refreshNameOrders();
  void removeChild(std::int32_t parentId, std::int32_t childId);
  void rebuildTree();

  LocationTable locations_;
  std::vector<std::int32_t> locationIds_;
  std::vector<const CRLocation*> locationsInIdOrder_;  // table nodes: stable until erased
  std::vector<LocationSearchRow> searchRowsInIdOrder_;
  std::vector<LocationPlace> placesInIdOrder_;
  std::vector<std::uint64_t> nameOrdersInIdOrder_;
  LocationTree locationTree_;
  ChildrenTable children_;
  GroupTable groups_;
  SearchIndex searchIndex_;
  WordLengthIndex wordLengths_;
  // The word-index records of every location, in a few large blocks that never grow
  // beyond the room they were made with (so slots never move): a location's slots are
  // the range slotRanges_ gives it. A range given up leaves unused room until compacted.
  std::vector<std::vector<IndexSlot>> slotBlocks_;
  std::unordered_map<std::int32_t, SlotRange> slotRanges_;
  std::size_t allSlots_ = 0;  // in the blocks, used or not
  std::size_t unusedSlots_ = 0;
  std::unordered_map<std::string, std::vector<std::string>> wordCache_;
  std::vector<IndexSlot> pendingSlots_;
  std::vector<std::string_view> splitWords_;  // the words of the value being indexed
  NaturalNameOrder names_;
  std::vector<std::optional<NaturalNameOrder::Handle>> namesInIdOrder_;  // none: no name
};

}  // namespace CRCommon
