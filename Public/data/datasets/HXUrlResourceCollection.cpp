/*
 * Turns the parsed sync file into a collection of groups keyed by type. The value reader refuses
 * anything but an object, while the dictionary reader falls back to empty or zero fields. Each
 * array element goes through the group's own reader, whose canonical type becomes the map key.
 */
#include "Public/data/datasets/HXUrlResourceCollection.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/number_text.h"

namespace corvella {

namespace {

std::optional<std::string> textOf(const nlohmann::json& dictionary, const char* key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::shared_ptr<HXUrlResourceCollection> HXUrlResourceCollection::initWithJsonValue(
    const nlohmann::json& value) {
  if (!value.is_object()) return nullptr;
  return initWithJsonDictionary(value);
}

std::shared_ptr<HXUrlResourceCollection> HXUrlResourceCollection::initWithJsonDictionary(
    const nlohmann::json& dictionary) {
  Groups groups;
  std::int64_t total = 0;
  // Called directly with an array or null, this gives an empty collection where initWithJsonValue
  // gives nullptr.
  if (!dictionary.is_object())
    return std::make_shared<HXUrlResourceCollection>(groups, total, std::nullopt, std::nullopt);
  auto list = dictionary.find("resources");
  if (list != dictionary.end() && list->is_array()) {
    for (const auto& element : *list) {
      auto group = HXUrlResourceGroup::initWithJsonValue(element);
      // The type is canonical by now, so groups sent as "Tiles" and "tiles" meet under "tiles".
      if (group && group->type()) groups[*group->type()] = group;
    }
  }
  auto size = dictionary.find("totalEstimatedSize");
  if (size != dictionary.end() && size->is_number()) {
    // Casting a double outside the int64 range is undefined in C++, so a number written as 1.5e3
    // takes the clampedInt64 path, while 1500 is read directly.
    total = size->is_number_float() ? platform::clampedInt64(size->get<double>()) : size->get<std::int64_t>();
  }
  return std::make_shared<HXUrlResourceCollection>(std::move(groups), total, textOf(dictionary, "name"),
                                                   textOf(dictionary, "id"));
}

HXUrlResourceCollection::HXUrlResourceCollection(Groups resources, std::int64_t totalEstimatedSize,
                                                 std::optional<std::string> name,
                                                 std::optional<std::string> datasetId)
    : resources_(std::move(resources)),
      totalEstimatedSize_(totalEstimatedSize),
      name_(std::move(name)),
      datasetId_(std::move(datasetId)) {}

std::shared_ptr<HXUrlResourceGroup> HXUrlResourceCollection::group(const std::string& type) const {
  auto found = resources_.find(type);
  return found == resources_.end() ? nullptr : found->second;
}

}  // namespace corvella
