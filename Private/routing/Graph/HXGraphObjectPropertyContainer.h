#pragma once
// The properties of one node or one edge of a route network as its row holds them: the
// raw numbers (in the list of all rows of its kind) and the network's shared mapper,
// decoded again on every read, so that a network's texts exist once, in its value tables,
// and a container is no more than where its row is.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/Graph/HXGraphObjectProperties.h"
#include "Private/routing/Graph/HXGraphObjectPropertyRows.h"
#include "Private/routing/network/HXRouteNetworkValueMapper.h"

namespace corvella {

class HXGraphObjectPropertyContainer : public HXGraphNodePropertyProtocol,
                                       public HXGraphEdgePropertyProtocol {
 public:
  // The raw value that stands for an absent one.
  static constexpr std::int64_t kAbsent = HXGraphObjectPropertyRows::kAbsent;
  using RawValues = std::vector<std::int64_t>;

  // What the containers of one kind of row read: the kind's mapper and the raw values of
  // all its rows.
  struct Source {
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper;
    HXGraphObjectPropertyRows rows;
  };

  // Both the raw values and the mapper, or neither (every property then reads as
  // absent); none with only one of them. The container keeps both.
  static std::shared_ptr<HXGraphObjectPropertyContainer> newWithProperties(
      std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper);

  // Over a row of the source, which whoever makes the container keeps alive as long as
  // it; without a source, a container without raw values and mapper.
  HXGraphObjectPropertyContainer(const Source* source, std::uint32_t row);

  // The row's raw values (kAbsent for an absent one); none for a container without them.
  std::optional<RawValues> properties() const;
  const HXRouteNetworkValueMapper* valueMapper() const {
    return source_ ? source_->valueMapper.get() : nullptr;
  }
  std::uint64_t flags() const;

  std::optional<std::string> stringValueForProperty(std::string_view property) const;
  std::optional<std::int64_t> numberValueForProperty(std::string_view property) const;
  bool boolValueForProperty(std::string_view flag) const;
  HXHighwayType highwayValueForProperty(std::string_view property) const;

  // Node properties.
  std::uint64_t boundary() const override;
  std::optional<std::string> barrier() const override;
  std::optional<std::string> floorname() const override;
  double waittime() const override;
  // Edge properties ("waittime" serves both).
  bool directed() const override;
  HXHighwayType highway() const override;
  std::optional<std::string> context() const override;
  std::uint64_t distance() const override;
  double speedFactor() const override;

  // True for the same object; false for none; true when neither has raw values; otherwise
  // whether the raw values are equal one by one.
  bool isEqualToGraphObjectPropertyContainer(const HXGraphObjectPropertyContainer* other) const;
  // "<HXGraphObjectPropertyContainer 0x...: [3,0,12]>"
  std::string debugDescription() const override;

 private:
  using Column = HXRouteNetworkValueMapper::Column;
  std::int64_t rawAt(std::uint64_t index) const;
  std::optional<std::string> text(Column column) const;
  std::optional<std::int64_t> number(Column column) const;

  const Source* source_ = nullptr;
  std::uint32_t row_ = 0;
};

// Makes the containers of one kind of row; a sharing factory hands out one container for
// equal raw values. A factory may be given the raw values of all its rows at once: it then
// makes one container for each of those rows, side by side, reading the values in place.
// Used by one thread at a time.
class HXGraphObjectPropertyContainerFactory {
 public:
  // None without a mapper.
  static std::shared_ptr<HXGraphObjectPropertyContainerFactory> newWithValueMapper(
      std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
      HXGraphObjectPropertyRows rows = {});

  HXGraphObjectPropertyContainerFactory(std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper,
                                        bool sharePropertyContainers, HXGraphObjectPropertyRows rows);

  const std::shared_ptr<const HXRouteNetworkValueMapper>& valueMapper() const;
  // None for absent raw values.
  std::shared_ptr<HXGraphObjectPropertyContainer> propertyContainerForProperties(
      std::optional<HXGraphObjectPropertyContainer::RawValues> properties);
  // The container of a row of the rows the factory was given (each row has its own); none
  // beyond them.
  std::shared_ptr<HXGraphObjectPropertyContainer> propertyContainerForRow(std::size_t row);
  // The number of shared containers; 0 when not sharing.
  std::size_t cacheCount() const { return cache_ ? cache_->size() : 0; }
  // "<HXGraphObjectPropertyContainerFactory 0x...:\n{key: container, ...}\n>"
  std::string debugDescription() const;

 private:
  // The mapper, the rows' values and the containers over them, kept together.
  struct Arena;
  std::shared_ptr<Arena> arena_;
  std::optional<std::map<std::string, std::shared_ptr<HXGraphObjectPropertyContainer>>> cache_;
};

}  // namespace corvella
