#pragma once
// A map style of a venue: the folder of its floor tiles (part of the tile URL) and its name.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXMapStyle {
 public:
  HXMapStyle() = default;
  // initWithString: a style with that folder and no display name.
  explicit HXMapStyle(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  void setFolder(std::string v) { folder_ = std::move(v); }
  const std::optional<std::string>& displayName() const { return displayName_; }
  void setDisplayName(std::optional<std::string> v) { displayName_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXMapStyle>& jsonMapping();

 private:
  std::string folder_;                      // required
  std::optional<std::string> displayName_;  // required in JSON
};

}  // namespace corvella
