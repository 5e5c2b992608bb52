#pragma once
// A menu entry of the application data's menu (offered to the application; the app data
// itself keeps its menu as plain JSON).
#include <optional>
#include <string>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXMenuItem {
 public:
  const std::optional<std::string>& categoryKey() const { return categoryKey_; }
  void setCategoryKey(std::optional<std::string> v) { categoryKey_ = std::move(v); }
  const std::optional<std::string>& menuImageUrl() const { return menuImageUrl_; }
  void setMenuImageUrl(std::optional<std::string> v) { menuImageUrl_ = std::move(v); }
  const std::optional<std::string>& iconUrl() const { return iconUrl_; }
  void setIconUrl(std::optional<std::string> v) { iconUrl_ = std::move(v); }

  static const corvella::platform::JsonMapping<HXMenuItem>& jsonMapping();

 private:
  std::optional<std::string> categoryKey_;
  std::optional<std::string> menuImageUrl_;
  std::optional<std::string> iconUrl_;
};

}  // namespace corvella
