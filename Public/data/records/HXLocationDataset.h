#pragma once
// The locations of one "locations" answer.
//
// Read from the answer's bytes (initWithData), the list is read strictly: one feature
// that gives no location makes the whole data set none. Read from an object
// (initWithDictionary / fromJson), bad features are skipped and the rest kept.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXLocation.h"
#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXLocationDataset {
 public:
  HXLocationDataset() = default;
  // initWithLocations:
  explicit HXLocationDataset(std::vector<std::shared_ptr<HXLocation>> locations)
      : list_(std::move(locations)) {}

  // None when "list" is absent (an object without it, or without a JSON array there).
  const std::optional<std::vector<std::shared_ptr<HXLocation>>>& list() const { return list_; }
  void setList(std::optional<std::vector<std::shared_ptr<HXLocation>>> v) { list_ = std::move(v); }

  // Strict: an object is read by the mapping, an array as its "list"; other content
  // gives none, with the reason in *error as for the venue collection.
  static std::shared_ptr<HXLocationDataset> initWithData(std::string_view data, HXError* error = nullptr);
  // Tolerant: every feature of "list" that gives a location, in order. When "list" is
  // missing or not an array, a data set without a list and the mapping's bad-JSON error.
  static std::shared_ptr<HXLocationDataset> fromJson(const nlohmann::json& object, HXError* error = nullptr);
  static std::shared_ptr<HXLocationDataset> initWithDictionary(const nlohmann::json& object,
                                                               HXError* error = nullptr) {
    return fromJson(object, error);
  }
  static const corvella::platform::JsonMapping<HXLocationDataset>& jsonMapping();

 private:
  std::optional<std::vector<std::shared_ptr<HXLocation>>> list_;
};

}  // namespace corvella
