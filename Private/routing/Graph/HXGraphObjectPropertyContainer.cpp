#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"

#include <algorithm>
#include <deque>

#include "Public/data/geometry/HXGeometryFormatting.h"

namespace corvella {
namespace {

std::string joined(std::span<const std::int64_t> values, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += std::to_string(values[i]);
  }
  return text;
}

// A container made on its own, with the values and mapper it reads.
struct OwnedContainer {
  std::shared_ptr<const HXRouteNetworkValueMapper> mapper;
  std::optional<HXGraphObjectPropertyContainer::RawValues> values;
  HXGraphObjectPropertyContainer container;
  OwnedContainer(std::optional<HXGraphObjectPropertyContainer::RawValues> v,
                 std::shared_ptr<const HXRouteNetworkValueMapper> m)
      : mapper(std::move(m)),
        values(std::move(v)),
        container(values ? std::optional<std::span<const std::int64_t>>(*values) : std::nullopt,
                  mapper.get()) {}
};

}  // namespace

std::shared_ptr<HXGraphObjectPropertyContainer> HXGraphObjectPropertyContainer::newWithProperties(
    std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper) {
  if (properties.has_value() != (valueMapper != nullptr)) return nullptr;
  auto owned = std::make_shared<OwnedContainer>(std::move(properties), std::move(valueMapper));
  return std::shared_ptr<HXGraphObjectPropertyContainer>(owned, &owned->container);
}

HXGraphObjectPropertyContainer::HXGraphObjectPropertyContainer(
    std::optional<std::span<const std::int64_t>> properties, const HXRouteNetworkValueMapper* valueMapper)
    : valueMapper_(valueMapper),
      values_(properties ? properties->data() : nullptr),
      count_(properties ? static_cast<std::uint32_t>(properties->size()) : 0),
      hasValues_(properties.has_value()) {
  flags_ = static_cast<std::uint64_t>(number(Column::Flags).value_or(0));
}

std::optional<std::span<const std::int64_t>> HXGraphObjectPropertyContainer::properties() const {
  if (!hasValues_) return std::nullopt;
  return std::span<const std::int64_t>(values_, count_);
}

std::int64_t HXGraphObjectPropertyContainer::rawAt(std::uint64_t index) const {
  return index < count_ ? values_[index] : kAbsent;
}

std::optional<std::string> HXGraphObjectPropertyContainer::text(Column column) const {
  if (!valueMapper_) return std::nullopt;
  const std::int64_t raw = rawAt(valueMapper_->columnIndex(column));
  if (raw == kAbsent) return std::nullopt;
  const auto value = valueMapper_->stringValue(column, raw);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::int64_t> HXGraphObjectPropertyContainer::number(Column column) const {
  if (!valueMapper_) return std::nullopt;
  const std::int64_t raw = rawAt(valueMapper_->columnIndex(column));
  if (raw == kAbsent) return std::nullopt;
  return valueMapper_->numberValue(column, raw);
}

std::optional<std::string> HXGraphObjectPropertyContainer::stringValueForProperty(
    std::string_view property) const {
  if (!valueMapper_) return std::nullopt;
  const std::int64_t raw = rawAt(valueMapper_->indexForProperty(property));
  if (raw == kAbsent) return std::nullopt;
  const auto value = valueMapper_->stringValueForProperty(property, raw);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::int64_t> HXGraphObjectPropertyContainer::numberValueForProperty(
    std::string_view property) const {
  if (!valueMapper_) return std::nullopt;
  const std::int64_t raw = rawAt(valueMapper_->indexForProperty(property));
  if (raw == kAbsent) return std::nullopt;
  return valueMapper_->numberValueForProperty(property, raw);
}

bool HXGraphObjectPropertyContainer::boolValueForProperty(std::string_view flag) const {
  return flags_ != 0 && valueMapper_ && valueMapper_->boolValueForProperty(flag, flags_);
}

HXHighwayType HXGraphObjectPropertyContainer::highwayValueForProperty(std::string_view property) const {
  const auto value = stringValueForProperty(property);
  return value ? as_HXHighwayType(*value) : HXHighwayTypeUnclassified;
}

std::uint64_t HXGraphObjectPropertyContainer::boundary() const {
  return static_cast<std::uint64_t>(number(Column::Boundary).value_or(0));
}

std::optional<std::string> HXGraphObjectPropertyContainer::barrier() const { return text(Column::Barrier); }

std::optional<std::string> HXGraphObjectPropertyContainer::floorname() const {
  return text(Column::Floorname);
}

double HXGraphObjectPropertyContainer::waittime() const {
  return static_cast<double>(number(Column::Waittime).value_or(0));
}

bool HXGraphObjectPropertyContainer::directed() const {
  return valueMapper_ && (flags_ & valueMapper_->onewayMask()) != 0;
}

HXHighwayType HXGraphObjectPropertyContainer::highway() const {
  if (!valueMapper_) return HXHighwayTypeUnclassified;
  const std::int64_t raw = rawAt(valueMapper_->columnIndex(Column::Highway));
  const auto value = raw == kAbsent ? std::nullopt : valueMapper_->stringValue(Column::Highway, raw);
  return value ? as_HXHighwayType(*value) : HXHighwayTypeUnclassified;
}

std::optional<std::string> HXGraphObjectPropertyContainer::context() const { return text(Column::Context); }

std::uint64_t HXGraphObjectPropertyContainer::distance() const {
  return static_cast<std::uint64_t>(number(Column::Distance).value_or(0));
}

double HXGraphObjectPropertyContainer::speedFactor() const {
  const auto raw = static_cast<std::uint64_t>(number(Column::SpeedFactor).value_or(0));
  return raw != 0 ? static_cast<double>(raw) / 1000.0 : 1.0;
}

bool HXGraphObjectPropertyContainer::isEqualToGraphObjectPropertyContainer(
    const HXGraphObjectPropertyContainer* other) const {
  if (other == this) return true;
  if (!other) return false;
  if (!hasValues_ && !other->hasValues_) return true;
  return hasValues_ && other->hasValues_ && std::ranges::equal(*properties(), *other->properties());
}

std::string HXGraphObjectPropertyContainer::debugDescription() const {
  return "<HXGraphObjectPropertyContainer " + hxGeometryAddressText(this) + ": [" +
         (hasValues_ ? joined(*properties(), ",") : std::string()) + "]>";
}

struct HXGraphObjectPropertyContainerFactory::Arena {
  std::shared_ptr<const HXRouteNetworkValueMapper> mapper;
  HXGraphObjectPropertyContainer::RawValues values;
  std::deque<HXGraphObjectPropertyContainer> containers;
};

std::shared_ptr<HXGraphObjectPropertyContainerFactory>
HXGraphObjectPropertyContainerFactory::newWithValueMapper(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
    HXGraphObjectPropertyContainer::RawValues arena) {
  if (!valueMapper) return nullptr;
  return std::make_shared<HXGraphObjectPropertyContainerFactory>(std::move(valueMapper),
                                                                 sharePropertyContainers, std::move(arena));
}

HXGraphObjectPropertyContainerFactory::HXGraphObjectPropertyContainerFactory(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
    HXGraphObjectPropertyContainer::RawValues arena)
    : arena_(std::make_shared<Arena>(Arena{std::move(valueMapper), std::move(arena), {}})) {
  if (sharePropertyContainers) cache_.emplace();
}

const std::shared_ptr<const HXRouteNetworkValueMapper>& HXGraphObjectPropertyContainerFactory::valueMapper()
    const {
  return arena_->mapper;
}

std::shared_ptr<HXGraphObjectPropertyContainer>
HXGraphObjectPropertyContainerFactory::propertyContainerForProperties(
    std::optional<HXGraphObjectPropertyContainer::RawValues> properties) {
  if (!properties) return nullptr;
  if (!cache_)
    return HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), arena_->mapper);
  std::string key = joined(*properties, "_");
  auto& shared = (*cache_)[key];
  if (!shared)
    shared = HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), arena_->mapper);
  return shared;
}

std::shared_ptr<HXGraphObjectPropertyContainer>
HXGraphObjectPropertyContainerFactory::propertyContainerForArenaValues(std::size_t offset,
                                                                       std::size_t count) {
  const std::size_t first = std::min(offset, arena_->values.size());
  const std::span<const std::int64_t> values(arena_->values.data() + first,
                                             std::min(count, arena_->values.size() - first));
  auto& container = arena_->containers.emplace_back(values, arena_->mapper.get());
  return std::shared_ptr<HXGraphObjectPropertyContainer>(arena_, &container);
}

std::string HXGraphObjectPropertyContainerFactory::debugDescription() const {
  std::string map = "{";
  if (cache_) {
    for (const auto& [key, container] : *cache_) {
      if (map.size() > 1) map += ", ";
      map += key + ": " + container->debugDescription();
    }
  }
  map += "}";
  return "<HXGraphObjectPropertyContainerFactory " + hxGeometryAddressText(this) + ":\n" + map + "\n>";
}

}  // namespace corvella
