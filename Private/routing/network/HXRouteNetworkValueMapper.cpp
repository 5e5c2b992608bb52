/*
 * Decodes the raw integers of node and edge rows using a mapping of property names, text tables
 * and flag names. The factories check the mapping's shape, and the constructor then builds the
 * lookups once: name to column, flag to bit, and the columns a graph reads often. Readings by name
 * and by Column end in the same two helpers, which tell text from number by whether the column's
 * table is empty. The factories hand out const objects, so nothing changes after construction.
 */
#include "Private/routing/network/HXRouteNetworkValueMapper.h"

#include <array>

namespace corvella {
namespace {

// The order must follow the Column enum, because the constructor stores the result for name c at
// position c and columnIndex reads it by enum value.
constexpr std::array<std::string_view, 9> kColumnNames = {
    "boundary", "barrier", "floorname", "waittime", "highway", "context", "distance", "speedFactor", "flags",
};
constexpr std::size_t kFlagBits = 64;

// One element that is not a text rejects the whole list. An empty list is a valid result, distinct
// from none, and as a table it marks a numeric property.
std::optional<std::vector<std::string>> textsOf(const nlohmann::json& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const auto& element : list) {
    if (!element.is_string()) return std::nullopt;
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace

std::shared_ptr<const HXRouteNetworkValueMapper> HXRouteNetworkValueMapper::newWithDict(
    const nlohmann::json& mapping, const std::optional<std::vector<std::string>>& flagValues) {
  if (!mapping.is_object()) return nullptr;
  const auto properties = mapping.find("properties");
  const auto values = mapping.find("values");
  // Both keys must be present before either is read through its iterator.
  if (properties == mapping.end() || values == mapping.end() || !values->is_array()) return nullptr;
  auto names = textsOf(*properties);
  if (!names) return nullptr;
  std::vector<std::vector<std::string>> tables;
  tables.reserve(values->size());
  for (const auto& table : *values) {
    auto texts = textsOf(table);
    // Skipping a bad table instead would shift the later tables onto the wrong properties.
    if (!texts) return nullptr;
    tables.push_back(std::move(*texts));
  }
  return newMapperWithPropertyNames(std::move(*names), std::move(tables), flagValues);
}

std::shared_ptr<const HXRouteNetworkValueMapper> HXRouteNetworkValueMapper::newMapperWithPropertyNames(
    std::vector<std::string> propertyNames, std::vector<std::vector<std::string>> propertyValues,
    const std::optional<std::vector<std::string>>& flagValues) {
  // Equal lengths guarantee that each column index found by name also has a table; the lookups
  // below index the tables without a further check.
  if (propertyNames.size() != propertyValues.size()) return nullptr;
  return std::make_shared<const HXRouteNetworkValueMapper>(std::move(propertyNames),
                                                           std::move(propertyValues), flagValues);
}

HXRouteNetworkValueMapper::HXRouteNetworkValueMapper(
    std::vector<std::string> names, std::vector<std::vector<std::string>> tables,
    const std::optional<std::vector<std::string>>& flagValues)
    : names_(std::move(names)), tables_(std::move(tables)) {
  // emplace leaves an existing key alone, so for the names a, b, a the property a stays at column
  // 0.
  for (std::uint64_t i = 0; i < names_.size(); ++i) columns_.emplace(names_[i], i);
  // Must come after the loop above, since it looks the names up in columns_. A name the mapping
  // lacks is stored as kNotFound.
  for (std::size_t c = 0; c < kColumnNames.size(); ++c) known_[c] = indexForProperty(kColumnNames[c]);
  if (flagValues && !flagValues->empty()) {
    flagMasks_.emplace();
    // Flags 0, 1 and 2 get the masks 1, 2 and 4. From flag 64 on the mask is 0, because a shift by
    // 64 or more is undefined; such a flag is listed but always reads false.
    for (std::size_t i = 0; i < flagValues->size(); ++i)
      flagMasks_->emplace((*flagValues)[i], i < kFlagBits ? std::uint64_t{1} << i : 0);
    if (const auto oneway = flagMasks_->find("oneway"); oneway != flagMasks_->end())
      onewayMask_ = oneway->second;
  }
}

// The pointer leads into this mapper's own table, so it is valid only while the mapper lives.
const std::vector<std::string>* HXRouteNetworkValueMapper::objectForKeyedSubscript(
    std::string_view property) const {
  const std::uint64_t index = indexForProperty(property);
  return index == kNotFound ? nullptr : &tables_[index];
}

std::uint64_t HXRouteNetworkValueMapper::indexForProperty(std::string_view property) const {
  // The map compares with std::less<>, so the view is looked up without building a string.
  const auto found = columns_.find(property);
  return found == columns_.end() ? kNotFound : found->second;
}

std::optional<std::string_view> HXRouteNetworkValueMapper::tableEntry(std::uint64_t index,
                                                                      std::int64_t raw) const {
  // The negative test comes before the cast below, which would turn -1 into a huge index. With a
  // table of two texts, raw 1 gives the second, while 2 and -1 give none. The result is a view
  // into the table, not a copy.
  if (index == kNotFound || raw < 0) return std::nullopt;
  const auto& table = tables_[index];
  if (static_cast<std::uint64_t>(raw) >= table.size()) return std::nullopt;
  return table[static_cast<std::size_t>(raw)];
}

std::optional<std::int64_t> HXRouteNetworkValueMapper::plainNumber(std::uint64_t index,
                                                                   std::int64_t raw) const {
  // An unknown column is ruled out first, since kNotFound must never index the tables. A column
  // with texts gives none here, so a text index is not mistaken for a number.
  if (index == kNotFound || !tables_[index].empty()) return std::nullopt;
  return raw;
}

std::optional<std::string_view> HXRouteNetworkValueMapper::stringValueForProperty(std::string_view property,
                                                                                  std::int64_t raw) const {
  return tableEntry(indexForProperty(property), raw);
}

std::optional<std::int64_t> HXRouteNetworkValueMapper::numberValueForProperty(std::string_view property,
                                                                              std::int64_t raw) const {
  return plainNumber(indexForProperty(property), raw);
}

// Takes the column found at construction, which spares a name search for each row.
std::optional<std::string_view> HXRouteNetworkValueMapper::stringValue(Column column,
                                                                       std::int64_t raw) const {
  return tableEntry(columnIndex(column), raw);
}

std::optional<std::int64_t> HXRouteNetworkValueMapper::numberValue(Column column, std::int64_t raw) const {
  return plainNumber(columnIndex(column), raw);
}

bool HXRouteNetworkValueMapper::boolValueForProperty(std::string_view flag, std::uint64_t flags) const {
  if (!flagMasks_) return false;
  const auto found = flagMasks_->find(flag);
  // A flag whose mask is 0 fails the second test whatever bits are set.
  return found != flagMasks_->end() && (flags & found->second) != 0;
}

// Copied into a map with the default ordering, as the member's type differs in its comparator.
std::map<std::string, std::uint64_t> HXRouteNetworkValueMapper::propertyIndexMapping() const {
  return {columns_.begin(), columns_.end()};
}

std::map<std::string, std::vector<std::string>> HXRouteNetworkValueMapper::propertyValueMapping() const {
  std::map<std::string, std::vector<std::string>> mapping;
  // Goes through the columns by name, so for a name given twice only the first column's table
  // appears.
  for (const auto& [name, index] : columns_) mapping.emplace(name, tables_[index]);
  return mapping;
}

std::optional<std::map<std::string, std::uint64_t>> HXRouteNetworkValueMapper::flagBitMaskMapping() const {
  if (!flagMasks_) return std::nullopt;
  return std::map<std::string, std::uint64_t>(flagMasks_->begin(), flagMasks_->end());
}

}  // namespace corvella
