/*
 * Turns rows of raw integers into typed node and edge properties. A container refers to a source,
 * which joins the rows with their value mapper, and to one row in it. A typical read asks the
 * mapper for the column's position, fetches the raw integer and has the mapper decode it; a
 * missing value becomes nullopt or a default. The factory keeps one source with a container for
 * each row and hands out pointers that keep them all alive, while containers for separately given
 * values get a source of their own.
 */
#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"

#include <algorithm>

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {
namespace {

// Puts separators between values only: 3, -1 and 12 with "_" give "3_-1_12", and no values give an
// empty string.
std::string joined(const std::vector<std::int64_t>& values, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += std::to_string(values[i]);
  }
  return text;
}

// A container made on its own, with the values and mapper it reads.
struct OwnedContainer {
  // Declared before the container, which takes its address. The whole object must stay where it
  // was built, as the container in a copy would still point at the old source.
  HXGraphObjectPropertyContainer::Source source;
  HXGraphObjectPropertyContainer container;
  explicit OwnedContainer(HXGraphObjectPropertyContainer::Source s)
      : source(std::move(s)), container(&source, 0) {}
};

}  // namespace

std::shared_ptr<HXGraphObjectPropertyContainer> HXGraphObjectPropertyContainer::newWithProperties(
    std::optional<RawValues> properties, std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper) {
  // Values and mapper come together or not at all; one without the other gives null.
  if (properties.has_value() != (valueMapper != nullptr)) return nullptr;
  // With neither, the container has no source and properties() answers nullopt.
  if (!properties) return std::make_shared<HXGraphObjectPropertyContainer>(nullptr, 0);
  Source source{std::move(valueMapper), {}};
  // A single refused value gives up the whole row, so no container is made from part of the
  // values.
  for (const std::int64_t value : *properties)
    if (!source.rows.append(value)) return nullptr;
  // Completes row 0, the row that OwnedContainer reads.
  source.rows.endRow();
  auto owned = std::make_shared<OwnedContainer>(std::move(source));
  // The returned pointer shows the container but shares ownership of the OwnedContainer around it,
  // so the source lives as long as the pointer or a copy of it.
  return std::shared_ptr<HXGraphObjectPropertyContainer>(owned, &owned->container);
}

HXGraphObjectPropertyContainer::HXGraphObjectPropertyContainer(const Source* source, std::uint32_t row)
    : source_(source), row_(row) {}

std::optional<HXGraphObjectPropertyContainer::RawValues> HXGraphObjectPropertyContainer::properties() const {
  if (!source_) return std::nullopt;
  return source_->rows.rowValues(row_);
}

std::uint64_t HXGraphObjectPropertyContainer::flags() const {
  return static_cast<std::uint64_t>(number(Column::Flags).value_or(0));
}

// Needs a source, which is not checked here; the callers in this class return early when there is
// no mapper.
std::int64_t HXGraphObjectPropertyContainer::rawAt(std::uint64_t index) const {
  return source_->rows.value(row_, index);
}

std::optional<std::string> HXGraphObjectPropertyContainer::text(Column column) const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  if (!mapper) return std::nullopt;
  const std::int64_t raw = rawAt(mapper->columnIndex(column));
  // Tested before decoding, so the marker for a missing value is not handed to the mapper as if it
  // were data.
  if (raw == kAbsent) return std::nullopt;
  const auto value = mapper->stringValue(column, raw);
  // A value for which the mapper has no string also reads as absent.
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::int64_t> HXGraphObjectPropertyContainer::number(Column column) const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  if (!mapper) return std::nullopt;
  const std::int64_t raw = rawAt(mapper->columnIndex(column));
  if (raw == kAbsent) return std::nullopt;
  return mapper->numberValue(column, raw);
}

// Takes the same path as text(), but finds the column by its name on each call.
std::optional<std::string> HXGraphObjectPropertyContainer::stringValueForProperty(
    std::string_view property) const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  if (!mapper) return std::nullopt;
  const std::int64_t raw = rawAt(mapper->indexForProperty(property));
  if (raw == kAbsent) return std::nullopt;
  const auto value = mapper->stringValueForProperty(property, raw);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::int64_t> HXGraphObjectPropertyContainer::numberValueForProperty(
    std::string_view property) const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  if (!mapper) return std::nullopt;
  const std::int64_t raw = rawAt(mapper->indexForProperty(property));
  if (raw == kAbsent) return std::nullopt;
  return mapper->numberValueForProperty(property, raw);
}

// All flags share one column, so the mapper gets the flag's name together with the whole value,
// which is 0 when absent.
bool HXGraphObjectPropertyContainer::boolValueForProperty(std::string_view flag) const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  return mapper && mapper->boolValueForProperty(flag, flags());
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
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  // The mask picks the one-way part of the flags: with a mask of 4, flags of 6 give true and flags
  // of 3 give false.
  return mapper && (flags() & mapper->onewayMask()) != 0;
}

HXHighwayType HXGraphObjectPropertyContainer::highway() const {
  const HXRouteNetworkValueMapper* mapper = valueMapper();
  if (!mapper) return HXHighwayTypeUnclassified;
  const std::int64_t raw = rawAt(mapper->columnIndex(Column::Highway));
  const auto value = raw == kAbsent ? std::nullopt : mapper->stringValue(Column::Highway, raw);
  return value ? as_HXHighwayType(*value) : HXHighwayTypeUnclassified;
}

std::optional<std::string> HXGraphObjectPropertyContainer::context() const { return text(Column::Context); }

std::uint64_t HXGraphObjectPropertyContainer::distance() const {
  return static_cast<std::uint64_t>(number(Column::Distance).value_or(0));
}

double HXGraphObjectPropertyContainer::speedFactor() const {
  const auto raw = static_cast<std::uint64_t>(number(Column::SpeedFactor).value_or(0));
  // Stored in thousandths, so 850 gives 0.85. A stored 0 is treated like an absent value and gives
  // 1.0.
  return raw != 0 ? static_cast<double>(raw) / 1000.0 : 1.0;
}

// Compares the raw integers and leaves the mappers out, so equal integers under different mappers
// count as equal.
bool HXGraphObjectPropertyContainer::isEqualToGraphObjectPropertyContainer(
    const HXGraphObjectPropertyContainer* other) const {
  if (other == this) return true;
  if (!other) return false;
  const auto values = properties(), otherValues = other->properties();
  if (!values && !otherValues) return true;
  return values && otherValues && std::ranges::equal(*values, *otherValues);
}

std::string HXGraphObjectPropertyContainer::debugDescription() const {
  // properties() has a value whenever there is a source, so the source test guards the
  // dereference.
  return "<HXGraphObjectPropertyContainer " + hxGeometryAddressText(this) + ": [" +
         (source_ ? joined(*properties(), ",") : std::string()) + "]>";
}

// The containers point at the source beside them, so an arena must not be copied or moved once
// they are made.
struct HXGraphObjectPropertyContainerFactory::Arena {
  HXGraphObjectPropertyContainer::Source source;
  std::vector<HXGraphObjectPropertyContainer> containers;  // one for each row, in row order
};

std::shared_ptr<HXGraphObjectPropertyContainerFactory>
HXGraphObjectPropertyContainerFactory::newWithValueMapper(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
    HXGraphObjectPropertyRows rows) {
  if (!valueMapper) return nullptr;
  return std::make_shared<HXGraphObjectPropertyContainerFactory>(std::move(valueMapper),
                                                                 sharePropertyContainers, std::move(rows));
}

HXGraphObjectPropertyContainerFactory::HXGraphObjectPropertyContainerFactory(
    std::shared_ptr<const HXRouteNetworkValueMapper> valueMapper, bool sharePropertyContainers,
    HXGraphObjectPropertyRows rows)
    : arena_(std::make_shared<Arena>(Arena{{std::move(valueMapper), std::move(rows)}, {}})) {
  arena_->source.rows.shrinkToFit();
  const std::size_t rowCount = arena_->source.rows.rowCount();
  arena_->containers.reserve(rowCount);
  // Filled only now that the arena has its final address, because each container keeps a pointer
  // to the source inside it.
  for (std::size_t row = 0; row < rowCount; ++row)
    arena_->containers.emplace_back(&arena_->source, static_cast<std::uint32_t>(row));
  // The presence of the cache is what switches sharing on in propertyContainerForProperties.
  if (sharePropertyContainers) cache_.emplace();
}

const std::shared_ptr<const HXRouteNetworkValueMapper>& HXGraphObjectPropertyContainerFactory::valueMapper()
    const {
  return arena_->source.valueMapper;
}

std::shared_ptr<HXGraphObjectPropertyContainer>
HXGraphObjectPropertyContainerFactory::propertyContainerForProperties(
    std::optional<HXGraphObjectPropertyContainer::RawValues> properties) {
  if (!properties) return nullptr;
  // Without the cache each call makes a new container with its own source, even for values seen
  // before.
  if (!cache_) return HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), valueMapper());
  // The separator keeps 1, 23 ("1_23") apart from 12, 3 ("12_3"). The key has to be built before
  // the values are moved from below.
  std::string key = joined(*properties, "_");
  auto& shared = (*cache_)[key];
  if (!shared)
    shared = HXGraphObjectPropertyContainer::newWithProperties(std::move(properties), valueMapper());
  return shared;
}

std::shared_ptr<HXGraphObjectPropertyContainer>
HXGraphObjectPropertyContainerFactory::propertyContainerForRow(std::size_t row) {
  if (row >= arena_->containers.size()) return nullptr;
  // Shares ownership of the whole arena, so the container stays valid after the factory is gone.
  // Asking for a row again gives the same object, without a new allocation.
  return std::shared_ptr<HXGraphObjectPropertyContainer>(arena_, &arena_->containers[row]);
}

std::string HXGraphObjectPropertyContainerFactory::debugDescription() const {
  std::string map = "{";
  if (cache_) {
    for (const auto& [key, container] : *cache_) {
      // The opening brace is already one character, so only a longer text has an entry that needs
      // a comma after it.
      if (map.size() > 1) map += ", ";
      map += key + ": " + container->debugDescription();
    }
  }
  map += "}";
  return "<HXGraphObjectPropertyContainerFactory " + hxGeometryAddressText(this) + ":\n" + map + "\n>";
}

}  // namespace corvella
