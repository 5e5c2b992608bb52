#pragma once
// The decoder of one property mapping of a route network: which column of a node or edge
// row holds which property, the table of texts a text property's raw value indexes (an
// empty table marks a numeric property, whose raw value is the value), and the bit of
// each flag name.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvella {

class HXRouteNetworkValueMapper {
 public:
  // What indexForProperty answers for a name that is not a column.
  static constexpr std::uint64_t kNotFound = std::numeric_limits<std::int64_t>::max();

  // The columns a graph reads, by name.
  enum class Column : std::uint8_t {
    Boundary,
    Barrier,
    Floorname,
    Waittime,
    Highway,
    Context,
    Distance,
    SpeedFactor,
    Flags,
  };

  // From a mapping object: "properties" (a list of texts) and "values" (a list of lists of
  // texts) of equal length; none otherwise. Flag i of `flagValues` gets the bit 2^i.
  static std::shared_ptr<const HXRouteNetworkValueMapper> newWithDict(
      const nlohmann::json& mapping, const std::optional<std::vector<std::string>>& flagValues);
  // The same from the names and tables; none when their lengths differ. A name given twice
  // stands for its first column.
  static std::shared_ptr<const HXRouteNetworkValueMapper> newMapperWithPropertyNames(
      std::vector<std::string> propertyNames, std::vector<std::vector<std::string>> propertyValues,
      const std::optional<std::vector<std::string>>& flagValues);

  // The value table of a property, or none.
  const std::vector<std::string>* objectForKeyedSubscript(std::string_view property) const;
  // The column of a property, or kNotFound.
  std::uint64_t indexForProperty(std::string_view property) const;
  // The table's entry at the raw value, when the value indexes the table.
  std::optional<std::string_view> stringValueForProperty(std::string_view property, std::int64_t raw) const;
  // The raw value itself, when the property's table exists and is empty.
  std::optional<std::int64_t> numberValueForProperty(std::string_view property, std::int64_t raw) const;
  // Whether the flag's bit is set in `flags`; false for a flag that is not listed.
  bool boolValueForProperty(std::string_view flag, std::uint64_t flags) const;

  std::map<std::string, std::uint64_t> propertyIndexMapping() const;
  std::map<std::string, std::vector<std::string>> propertyValueMapping() const;
  // None when there are no flag names.
  std::optional<std::map<std::string, std::uint64_t>> flagBitMaskMapping() const;

  // The same readings for the columns a graph reads, without looking names up.
  std::optional<std::string_view> stringValue(Column column, std::int64_t raw) const;
  std::optional<std::int64_t> numberValue(Column column, std::int64_t raw) const;
  // The column index of a graph's column, or kNotFound.
  std::uint64_t columnIndex(Column column) const { return known_[static_cast<std::size_t>(column)]; }
  // The bit of the flag "oneway"; 0 when it is not listed.
  std::uint64_t onewayMask() const { return onewayMask_; }

  HXRouteNetworkValueMapper(std::vector<std::string> names, std::vector<std::vector<std::string>> tables,
                            const std::optional<std::vector<std::string>>& flagValues);

 private:
  std::optional<std::string_view> tableEntry(std::uint64_t index, std::int64_t raw) const;
  std::optional<std::int64_t> plainNumber(std::uint64_t index, std::int64_t raw) const;

  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> tables_;
  std::map<std::string, std::uint64_t, std::less<>> columns_;
  std::optional<std::map<std::string, std::uint64_t, std::less<>>> flagMasks_;
  std::uint64_t known_[9];
  std::uint64_t onewayMask_ = 0;
};

}  // namespace corvella
