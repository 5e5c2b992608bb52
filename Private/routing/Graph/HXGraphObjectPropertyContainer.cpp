#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"

#include "Public/data/geometry/HXGeometryFormatting.h"

namespace corvella {
namespace {

std::string joined(const HXGraphObjectPropertyContainer::RawValues& values, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += std::to_string(values[i]);
  }
  return text;
}

}  // namespace

std::shared_ptr<HXGraphObjectPropertyContainer> HXGraphObjectPropertyContainer::newWithProperties(
    std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper) {
  if (properties.has_value() != (valueMapper != nullptr)) return nullptr;
  return std::make_shared<HXGraphObjectPropertyContainer>(std::move(properties), std::move(valueMapper));
}

HXGraphObjectPropertyContainer::HXGraphObjectPropertyContainer(
    std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper)
    : properties_(std::move(properties)), valueMapper_(std::move(valueMapper)) {
  flags_ = static_cast<std::uint64_t>(number(Column::Flags).value_or(0));
}

std::int64_t HXGraphObjectPropertyContainer::rawAt(std::uint64_t index) const {
  if (!properties_ || index >= properties_->size()) return kAbsent;
  return (*properties_)[index];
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
  if (!properties_ && !other->properties_) return true;
  return properties_ && other->properties_ && *properties_ == *other->properties_;
}

std::string HXGraphObjectPropertyContainer::debugDescription() const {
  return "<HXGraphObjectPropertyContainer " + hxGeometryAddressText(this) + ": [" +
         (properties_ ? joined(*properties_, ",") : std::string()) + "]>";
}

std::shared_ptr<HXGraphObjectPropertyContainerFactory>
HXGraphObjectPropertyContainerFactory::newWithValueMapper(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers) {
  if (!valueMapper) return nullptr;
  return std::make_shared<HXGraphObjectPropertyContainerFactory>(std::move(valueMapper),
                                                                 sharePropertyContainers);
}

HXGraphObjectPropertyContainerFactory::HXGraphObjectPropertyContainerFactory(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers)
    : valueMapper_(std::move(valueMapper)) {
  if (sharePropertyContainers) cache_.emplace();
}

std::shared_ptr<HXGraphObjectPropertyContainer>
HXGraphObjectPropertyContainerFactory::propertyContainerForProperties(
    std::optional<HXGraphObjectPropertyContainer::RawValues> properties) {
  if (!properties) return nullptr;
  if (!cache_) return HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), valueMapper_);
  std::string key = joined(*properties, "_");
  auto& shared = (*cache_)[key];
  if (!shared)
    shared = HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), valueMapper_);
  return shared;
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
