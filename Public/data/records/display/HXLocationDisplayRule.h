#pragma once
// How one location, or every location of a type, is drawn: zoom range, icon, label,
// polygon, 2D model, highlight, clustering group and rank. Read from the solution's JSON
// (a type's "displayRule", a location's "properties.displayRule") or built in code.
//
// Every assignment of a field that affects how a location looks (see the setters marked
// "counted") raises changeCountForPropertiesAffectingLocationDisplay and tells the
// delegate, on the assigning thread, while change counting is on (from construction on).
// Rules are used on the main thread; the counter and the icon, which a web icon load
// assigns from a background queue, are safe to touch from other threads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Public/data/entry/HXError.h"
#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/HXSize.h"
#include "platform/foundation/export.h"

namespace corvella {

class HXLocation;
class HXLocationDisplayRule;

// A colour of a rule: red, green, blue and alpha in 0..1.
struct CORVELLA_EXPORT HXRuleColor {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const HXRuleColor&) const = default;
};

// The size of a marker icon in points.
struct CORVELLA_EXPORT HXIconSize {
  double width = 0;
  double height = 0;
};

// Told of every counted change of a rule (the map control).
class CORVELLA_EXPORT HXLocationDisplayRuleDelegate {
 public:
  virtual ~HXLocationDisplayRuleDelegate() = default;
  virtual void displayRuleWasUpdated(HXLocationDisplayRule& rule) = 0;
};

class CORVELLA_EXPORT HXLocationDisplayRule : public std::enable_shared_from_this<HXLocationDisplayRule> {
 public:
  // A new rule: nothing shown, 2D model visible from zoom 16 to 22; counting changes.
  HXLocationDisplayRule() = default;
  HXLocationDisplayRule(const HXLocationDisplayRule&) = delete;
  HXLocationDisplayRule& operator=(const HXLocationDisplayRule&) = delete;

  // Reads a rule from a JSON object; none only when the value cannot be read at all.
  static std::shared_ptr<HXLocationDisplayRule> fromJson(const nlohmann::json& object,
                                                         HXError* error = nullptr);
  // The fields a JSON rule names, written back under their JSON keys.
  nlohmann::json toJson() const;

  // Named rules made in code: visible, zoom-off 24, the label switch stored as given.
  static std::shared_ptr<HXLocationDisplayRule> initWithNameAndIconAndZoomLevelOn(
      std::optional<std::string> name, HXImagePtr icon, double zoomLevelOn);
  static std::shared_ptr<HXLocationDisplayRule> initWithNameAndIconAndZoomLevelOnAndShowLabel(
      std::optional<std::string> name, HXImagePtr icon, double zoomLevelOn, bool showLabel);
  static std::shared_ptr<HXLocationDisplayRule> initWithNameAndIconURLAndZoomLevelOnAndShowLabel(
      std::optional<std::string> name, std::optional<std::string> iconURL, double zoomLevelOn,
      bool showLabel);
  // With a name, the icon address of the solution's type of that name is filled in when
  // the solution arrives and no icon address was set meanwhile.
  static std::shared_ptr<HXLocationDisplayRule> initWithNameAndZoomLevelOnAndShowLabel(
      std::optional<std::string> name, double zoomLevelOn, bool showLabel);

  // --- identity
  std::optional<std::string> name() const;
  // Stores the name, then gives the rule the name as clustering id when it has none.
  void setName(std::optional<std::string> name);
  void setDefaultClusteringId();

  // --- zoom (counted)
  std::optional<double> zOn() const { return zOn_; }
  void setZOn(std::optional<double> v);
  std::optional<double> zOff() const { return zOff_; }
  void setZOff(std::optional<double> v);

  // --- icon and label (counted)
  std::optional<std::string> iconPath() const;
  void setIconPath(std::optional<std::string> v);
  std::optional<std::string> label() const { return label_; }
  void setLabel(std::optional<std::string> v);
  HXImagePtr icon() const;
  // Stores the image; none stores an empty image.
  void setIcon(HXImagePtr image);
  bool showLabel() const { return showLabel_; }
  // YES on a rule without template gives it "{{name}}"; NO empties a template.
  void setShowLabel(bool v);
  bool showIcon() const { return showIcon_; }
  void setShowIcon(bool v);
  // Computed on first read from imageSize x imageScale, else the map's icon size; kept.
  HXIconSize iconSize();
  // Stores the size and resets imageScale to 1.
  void setIconSize(HXIconSize size);
  // 0 means no limit: reads as the largest unsigned value.
  std::uint64_t labelMaxWidth() const;
  void setLabelMaxWidth(std::uint64_t v);

  // --- visibility (counted)
  bool showOutline() const { return showOutline_; }
  void setShowOutline(bool v);
  // The master switch, and at least one of label, icon and polygon shown.
  bool visible() const { return visible_ && (showLabel_ || showIcon_ || showPolygon_); }
  void setVisible(bool v);
  bool showPolygon() const { return showPolygon_; }
  void setShowPolygon(bool v);
  bool didSetShowPolygon() const { return didSetShowPolygon_; }
  void setDidSetShowPolygon(bool v) { didSetShowPolygon_ = v; }

  // --- highlight (counted)
  std::optional<HXRuleColor> highlightOutlineColor() const { return highlightOutlineColor_; }
  void setHighlightOutlineColor(std::optional<HXRuleColor> v);
  std::optional<HXRuleColor> highlightFillColor() const { return highlightFillColor_; }
  void setHighlightFillColor(std::optional<HXRuleColor> v);
  std::optional<double> highlightStrokeWidth() const { return highlightStrokeWidth_; }
  void setHighlightStrokeWidth(std::optional<double> v);

  // --- clustering and rank (counted)
  std::optional<std::string> clusteringId() const { return clusteringId_; }
  void setClusteringId(std::optional<std::string> v);
  std::int64_t displayRank() const { return displayRank_; }
  void setDisplayRank(std::int64_t v);

  // --- polygon (counted)
  std::optional<double> zOnPolygon() const { return zOnPolygon_; }
  void setZOnPolygon(std::optional<double> v);
  std::optional<double> zOffPolygon() const { return zOffPolygon_; }
  void setZOffPolygon(std::optional<double> v);
  std::optional<double> polygonStrokeWidth() const { return polygonStrokeWidth_; }
  void setPolygonStrokeWidth(std::optional<double> v);
  std::optional<HXRuleColor> polygonStrokeColor() const { return polygonStrokeColor_; }
  void setPolygonStrokeColor(std::optional<HXRuleColor> v);
  std::optional<HXRuleColor> polygonFillColor() const { return polygonFillColor_; }
  void setPolygonFillColor(std::optional<HXRuleColor> v);

  // --- 2D model (counted)
  std::optional<double> model2DBearing() const { return model2DBearing_; }
  void setModel2DBearing(std::optional<double> v);
  std::optional<double> model2DHeightMeters() const { return model2DHeightMeters_; }
  void setModel2DHeightMeters(std::optional<double> v);
  std::optional<std::string> model2DModel() const { return model2DModel_; }
  void setModel2DModel(std::optional<std::string> v);
  bool model2DVisible() const { return model2DVisible_; }
  void setModel2DVisible(bool v);
  bool didSetModel2DVisible() const { return didSetModel2DVisible_; }
  void setDidSetModel2DVisible(bool v) { didSetModel2DVisible_ = v; }
  std::optional<double> model2DWidthMeters() const { return model2DWidthMeters_; }
  void setModel2DWidthMeters(std::optional<double> v);
  std::optional<double> model2DZoomFrom() const { return model2DZoomFrom_; }
  void setModel2DZoomFrom(std::optional<double> v);
  std::optional<double> model2DZoomTo() const { return model2DZoomTo_; }
  void setModel2DZoomTo(std::optional<double> v);

  // --- image size (not counted)
  std::shared_ptr<HXSize> imageSize() const { return imageSize_; }
  void setImageSize(std::shared_ptr<HXSize> v) { imageSize_ = std::move(v); }
  // An absent or zero scale is stored as 1 on reading.
  double imageScale();
  void setImageScale(std::optional<double> v) { imageScale_ = v; }
  bool cacheRenderedImage() const { return cacheRenderedImage_; }
  void setCacheRenderedImage(bool v) { cacheRenderedImage_ = v; }

  // --- change counting
  std::uint64_t changeCountForPropertiesAffectingLocationDisplay() const { return changeCount_.load(); }
  std::weak_ptr<HXLocationDisplayRuleDelegate> delegate() const;
  void setDelegate(std::weak_ptr<HXLocationDisplayRuleDelegate> delegate);
  void observePropertiesAffectingLocationDisplay() { observing_ = true; }
  void unobservePropertiesAffectingLocationDisplay() { observing_ = false; }

  // --- questions map display asks
  // Shown at this zoom: visible, at or above zoom-on (21 and above counts as 20.7), and
  // at or below zoom-off unless that is below 1.
  bool show(double zoom) const;
  bool shouldShowPolygonAtZoom(double zoom) const;
  bool shouldShow2DModelAtZoom(float zoom) const;
  // The label template filled for the location; the location's name without a template.
  std::optional<std::string> getLabelContent(const HXLocation& location) const;

  // Loads `icon` from a path: a web address (on a background queue), the rule's icon
  // path as an image of the application's resources (empty path), or a resource bundle.
  void fetchIcon(const std::optional<std::string>& path);
  // The 2D model image within the size its metres allow, from the display-rule manager.
  void model2DImage(std::function<void(HXImagePtr)> callback) const;

  // A colour from "#RRGGBB" text and an opacity (a number; else the default opacity);
  // none when the hex value is not text.
  static std::optional<HXRuleColor> colorFromHex(const nlohmann::json& hex, const nlohmann::json& opacity,
                                                 double defaultOpacity);

  // An independent copy (its own counter, no delegate, no image size).
  std::shared_ptr<HXLocationDisplayRule> copy() const;

 private:
  void changed();
  static std::shared_ptr<HXLocationDisplayRule> makeNamed(std::optional<std::string> name,
                                                          double zoomLevelOn);

  std::optional<std::string> name_;
  std::optional<double> zOn_, zOff_;
  std::optional<std::string> iconPath_;
  std::optional<std::string> label_;
  std::optional<HXRuleColor> highlightOutlineColor_, highlightFillColor_;
  std::optional<double> highlightStrokeWidth_;
  HXImagePtr icon_;
  bool showLabel_ = false, showIcon_ = false, showOutline_ = false, visible_ = false;
  HXIconSize iconSize_;
  std::uint64_t labelMaxWidth_ = 0;
  std::optional<std::string> clusteringId_;
  std::int64_t displayRank_ = 0;
  bool showPolygon_ = false;
  std::optional<double> zOnPolygon_, zOffPolygon_, polygonStrokeWidth_;
  std::optional<HXRuleColor> polygonStrokeColor_, polygonFillColor_;
  std::optional<double> model2DBearing_ = 0.0, model2DHeightMeters_ = 0.0;
  std::optional<std::string> model2DModel_;
  bool model2DVisible_ = true;
  std::optional<double> model2DWidthMeters_ = 0.0, model2DZoomFrom_ = 16.0, model2DZoomTo_ = 22.0;
  std::shared_ptr<HXSize> imageSize_;
  std::optional<double> imageScale_;
  bool cacheRenderedImage_ = false;
  bool didSetShowPolygon_ = false, didSetModel2DVisible_ = false;

  std::atomic<std::uint64_t> changeCount_{0};
  std::atomic<bool> observing_{true};
  // Guards the fields another thread may write: the icon (web icon loads), the icon path
  // and name (the solution's type icon arriving later), and the delegate.
  mutable std::mutex mutex_;
  std::weak_ptr<HXLocationDisplayRuleDelegate> delegate_;
};

}  // namespace corvella
