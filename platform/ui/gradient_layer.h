#pragma once
// A layer filled with a linear gradient: its colours blend from the start point to the
// end point, at right angles to the line between them.
#include <optional>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/ui/layer.h"

namespace corvella::platform {

class CORVELLA_EXPORT GradientLayer : public Layer {
 public:
  // From the first colour to the last; nothing is drawn without a colour.
  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors) { colors_ = std::move(colors); }
  // Where each colour lies, as a fraction of the way from start to end. None, or a list
  // whose length is not that of the colours: the colours are spread evenly.
  const std::optional<std::vector<double>>& locations() const { return locations_; }
  void setLocations(std::optional<std::vector<double>> locations) { locations_ = std::move(locations); }
  // In fractions of the bounds: (0, 0) the top-left corner, (1, 1) the bottom-right.
  // From the middle of the top edge to the middle of the bottom edge at first.
  const Point& startPoint() const { return startPoint_; }
  void setStartPoint(const Point& point) { startPoint_ = point; }
  const Point& endPoint() const { return endPoint_; }
  void setEndPoint(const Point& point) { endPoint_ = point; }

  void drawContent(ImageContext& context) const override;

 private:
  std::vector<Color> colors_;
  std::optional<std::vector<double>> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace corvella::platform
