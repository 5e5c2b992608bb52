#pragma once
// A width and a height, each optional (a display rule's image size).
#include <optional>

#include "platform/foundation/export.h"
#include "platform/json/json_mapping_fwd.h"

namespace corvella {

class CORVELLA_EXPORT HXSize {
 public:
  HXSize() = default;
  HXSize(std::optional<double> width, std::optional<double> height) : width_(width), height_(height) {}

  std::optional<double> width() const { return width_; }
  void setWidth(std::optional<double> v) { width_ = v; }
  std::optional<double> height() const { return height_; }
  void setHeight(std::optional<double> v) { height_ = v; }

  static const corvella::platform::JsonMapping<HXSize>& jsonMapping();

 private:
  std::optional<double> width_;
  std::optional<double> height_;
};

}  // namespace corvella
