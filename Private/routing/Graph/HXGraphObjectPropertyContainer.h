#pragma once
// The properties of one node or one edge of a route network as its row holds them: the
// raw numbers and the network's shared mapper, decoded again on every read (only the
// flags are decoded once), so that a network's texts exist once, in its value tables.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/Graph/HXGraphObjectProperties.h"
#include "Private/routing/Graph/HXRouteNetworkValueMapper.h"

namespace corvella {

class HXGraphObjectPropertyContainer : public HXGraphNodePropertyProtocol,
                                       public HXGraphEdgePropertyProtocol {
 public:
  // The raw value that stands for an absent one.
  static constexpr std::int64_t kAbsent = std::numeric_limits<std::int64_t>::max();
  using RawValues = std::vector<std::int64_t>;

  // Both the raw values and the mapper, or neither (every property then reads as
  // absent); none with only one of them. The container keeps both.
  static std::shared_ptr<HXGraphObjectPropertyContainer> newWithProperties(
      std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper);

  // Over raw values and a mapper that whoever makes it keeps alive as long as it.
  HXGraphObjectPropertyContainer(std::optional<std::span<const std::int64_t>> properties,
                                 const HXRouteNetworkValueMapper* valueMapper);

  // The row's raw values (kAbsent for an absent one); none for a container without them.
  std::optional<std::span<const std::int64_t>> properties() const;
  const HXRouteNetworkValueMapper* valueMapper() const { return valueMapper_; }
  std::uint64_t flags() const { return flags_; }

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

  const HXRouteNetworkValueMapper* valueMapper_ = nullptr;
  const std::int64_t* values_ = nullptr;
  std::uint32_t count_ = 0;
  bool hasValues_ = false;
  std::uint64_t flags_ = 0;
};

// Makes the containers of one kind of row; a sharing factory hands out one container for
// equal raw values. A factory may be given the raw values of all its rows at once (an
// arena): its containers then live side by side and read their values in place. Used by
// one thread at a time.
class HXGraphObjectPropertyContainerFactory {
 public:
  // None without a mapper.
  static std::shared_ptr<HXGraphObjectPropertyContainerFactory> newWithValueMapper(
      std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
      HXGraphObjectPropertyContainer::RawValues arena = {});

  HXGraphObjectPropertyContainerFactory(std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper,
                                        bool sharePropertyContainers,
                                        HXGraphObjectPropertyContainer::RawValues arena);

  const std::shared_ptr<const HXRouteNetworkValueMapper>& valueMapper() const;
  // None for absent raw values.
  std::shared_ptr<HXGraphObjectPropertyContainer> propertyContainerForProperties(
      std::optional<HXGraphObjectPropertyContainer::RawValues> properties);
  // A container over `count` values of the arena from `offset` on (not shared).
  std::shared_ptr<HXGraphObjectPropertyContainer> propertyContainerForArenaValues(std::size_t offset,
                                                                                  std::size_t count);
  // The number of shared containers; 0 when not sharing.
  std::size_t cacheCount() const { return cache_ ? cache_->size() : 0; }
  // "<HXGraphObjectPropertyContainerFactory 0x...:\n{key: container, ...}\n>"
  std::string debugDescription() const;

 private:
  // The mapper, the arena's values and the containers over them, kept together.
  struct Arena;
  std::shared_ptr<Arena> arena_;
  std::optional<std::map<std::string, std::shared_ptr<HXGraphObjectPropertyContainer>>> cache_;
};

}  // namespace corvella
