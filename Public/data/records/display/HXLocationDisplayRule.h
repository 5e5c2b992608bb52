#pragma once
// How one location, or every location of a type, is drawn: zoom range, icon, label,
// polygon, 2D model, highlight, clustering group and rank. Read from the solution's JSON
// (a type's "displayRule", a location's "properties.displayRule") or built in code.
//
// Every assignment of a field that affects how a location looks (the Counted fields of
// the table below, and the setters marked "counted") raises
// changeCountForPropertiesAffectingLocationDisplay and tells the delegate, on the
// assigning thread, while change counting is on (from construction on).
// Rules are used on the main thread; the counter and the icon, which a web icon load
// assigns from a background queue, are safe to touch from other threads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>

#include "Public/data/base/HXError.h"
#include "Public/data/records/HXRecordImage.h"
#include "Public/data/records/HXSize.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"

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

// Every field of a rule, listed once:
//   X(type, name, Name, initial value, accessors, JSON, JSON key, copy)
// accessors: Counted  name() and setName(v); the setter counts a change
//            Plain    name() and setName(v); not counted
//            Custom   declared by hand in the class (a lock, a computed reading or a side
//                     effect); counted as the class says
// JSON:      Json      read (when present, through the setter, in this order) and written
//                      by the field's converter at its key path
//            HexColor  the same as "#RRGGBB" text
//            WriteOnly written at its key; read by the rule's own reading steps
//            Own       read and written by the rule's own steps; None: not in JSON
// copy:      Direct (stored as it is), Setter (through the setter) or None (not copied)
// clang-format off
#define HX_LOCATION_DISPLAY_RULE_FIELDS(X)                                                                       \
  X(std::optional<std::string>, name, Name, std::nullopt, Custom, None, "", Direct)                              \
  X(std::optional<double>, zOn, ZOn, std::nullopt, Counted, Json, "zoomFrom", Direct)                            \
  X(std::optional<double>, zOff, ZOff, std::nullopt, Counted, Json, "zoomTo", Direct)                            \
  X(std::optional<std::string>, iconPath, IconPath, std::nullopt, Custom, Json, "icon", Direct)                  \
  X(bool, showLabel, ShowLabel, false, Custom, Json, "labelVisible", Direct)                                     \
  X(std::optional<std::string>, label, Label, std::nullopt, Counted, Json, "label", Direct)                      \
  X(std::optional<HXRuleColor>, highlightOutlineColor, HighlightOutlineColor, std::nullopt, Counted, HexColor,  \
    "highlightOutlineColor", Setter)                                                                             \
  X(std::optional<HXRuleColor>, highlightFillColor, HighlightFillColor, std::nullopt, Counted, HexColor,        \
    "highlightFillColor", Setter)                                                                                \
  X(std::optional<double>, highlightStrokeWidth, HighlightStrokeWidth, std::nullopt, Counted, Json,             \
    "highlightStrokeWidth", Setter)                                                                              \
  X(HXImagePtr, icon, Icon, nullptr, Custom, None, "", Direct)                                                   \
  X(bool, showIcon, ShowIcon, false, Counted, Json, "iconVisible", Direct)                                       \
  X(bool, showOutline, ShowOutline, false, Counted, Json, "showOutline", Direct)                                 \
  X(bool, visible, Visible, false, Custom, Json, "visible", Direct)                                              \
  X(HXIconSize, iconSize, IconSize, {}, Custom, None, "", Direct)                                                \
  X(std::uint64_t, labelMaxWidth, LabelMaxWidth, 0, Custom, Json, "labelMaxWidth", Direct)                       \
  X(std::optional<std::string>, clusteringId, ClusteringId, std::nullopt, Counted, Json, "clusteringId", Setter) \
  X(std::int64_t, displayRank, DisplayRank, 0, Counted, Json, "displayRank", Setter)                             \
  X(bool, showPolygon, ShowPolygon, false, Custom, WriteOnly, "polygon.visible", Setter)                         \
  X(bool, didSetShowPolygon, DidSetShowPolygon, false, Plain, None, "", Setter)                                  \
  X(std::optional<double>, zOnPolygon, ZOnPolygon, std::nullopt, Counted, WriteOnly, "polygon.zoomFrom", Setter) \
  X(std::optional<double>, zOffPolygon, ZOffPolygon, std::nullopt, Counted, WriteOnly, "polygon.zoomTo", Setter) \
  X(std::optional<double>, polygonStrokeWidth, PolygonStrokeWidth, std::nullopt, Counted, WriteOnly,            \
    "polygon.strokeWidth", Setter)                                                                               \
  X(std::optional<HXRuleColor>, polygonStrokeColor, PolygonStrokeColor, std::nullopt, Counted, Own,             \
    "polygon.strokeColor", Setter)                                                                               \
  X(std::optional<HXRuleColor>, polygonFillColor, PolygonFillColor, std::nullopt, Counted, Own,                 \
    "polygon.fillColor", Setter)                                                                                 \
  X(std::optional<double>, model2DBearing, Model2DBearing, 0.0, Counted, Json, "model2D.bearing", Setter)        \
  X(std::optional<double>, model2DHeightMeters, Model2DHeightMeters, 0.0, Counted, Json, "model2D.heightMeters", \
    Setter)                                                                                                      \
  X(std::optional<std::string>, model2DModel, Model2DModel, std::nullopt, Counted, Json, "model2D.model", Setter)\
  X(bool, model2DVisible, Model2DVisible, true, Custom, WriteOnly, "model2D.visible", Setter)                    \
  X(bool, didSetModel2DVisible, DidSetModel2DVisible, false, Plain, None, "", None)                              \
  X(std::optional<double>, model2DWidthMeters, Model2DWidthMeters, 0.0, Counted, Json, "model2D.widthMeters",   \
    Setter)                                                                                                      \
  X(std::optional<double>, model2DZoomFrom, Model2DZoomFrom, 16.0, Counted, Json, "model2D.zoomFrom", Setter)    \
  X(std::optional<double>, model2DZoomTo, Model2DZoomTo, 22.0, Counted, Json, "model2D.zoomTo", Setter)          \
  X(std::shared_ptr<HXSize>, imageSize, ImageSize, nullptr, Plain, Json, "imageSize", None)                      \
  X(std::optional<double>, imageScale, ImageScale, std::nullopt, Custom, Json, "imageScale", Direct)             \
  X(bool, cacheRenderedImage, CacheRenderedImage, false, Plain, Json, "cacheRenderedImage", None)
// clang-format on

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

  // The accessors of the Counted and Plain fields of the table.
#define HX_DISPLAY_RULE_ACCESSORS_Counted(Type, name, Name) \
  Type name() const { return name##_; }                     \
  void set##Name(Type value);
#define HX_DISPLAY_RULE_ACCESSORS_Plain(Type, name, Name) \
  Type name() const { return name##_; }                   \
  void set##Name(Type value) { name##_ = std::move(value); }
#define HX_DISPLAY_RULE_ACCESSORS_Custom(Type, name, Name)
#define HX_DISPLAY_RULE_ACCESSORS(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_ACCESSORS_##accessors(Type, name, Name)
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_ACCESSORS)
#undef HX_DISPLAY_RULE_ACCESSORS
#undef HX_DISPLAY_RULE_ACCESSORS_Custom
#undef HX_DISPLAY_RULE_ACCESSORS_Plain
#undef HX_DISPLAY_RULE_ACCESSORS_Counted

  // The Custom fields.
  std::optional<std::string> name() const;
  // Stores the name (not counted), then gives the rule the name as clustering id when it
  // has none.
  void setName(std::optional<std::string> name);
  void setDefaultClusteringId();
  std::optional<std::string> iconPath() const;
  void setIconPath(std::optional<std::string> value);  // counted
  HXImagePtr icon() const;
  // Stores the image; none stores an empty image (counted).
  void setIcon(HXImagePtr image);
  bool showLabel() const { return showLabel_; }
  // Counted. YES on a rule without template gives it "{{name}}"; NO empties a template.
  void setShowLabel(bool value);
  // The master switch, and at least one of label, icon and polygon shown.
  bool visible() const { return visible_ && (showLabel_ || showIcon_ || showPolygon_); }
  void setVisible(bool value);  // counted
  // Computed on first read from imageSize x imageScale, else the map's icon size; kept.
  HXIconSize iconSize();
  // Stores the size and resets imageScale to 1 (counted).
  void setIconSize(HXIconSize size);
  // 0 means no limit: reads as the largest unsigned value.
  std::uint64_t labelMaxWidth() const;
  void setLabelMaxWidth(std::uint64_t value);  // counted
  bool showPolygon() const { return showPolygon_; }
  // Counted; also sets didSetShowPolygon.
  void setShowPolygon(bool value);
  bool model2DVisible() const { return model2DVisible_; }
  // Counted; also sets didSetModel2DVisible.
  void setModel2DVisible(bool value);
  // An absent or zero scale is stored as 1 on reading.
  double imageScale();
  void setImageScale(std::optional<double> value);  // not counted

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

#define HX_DISPLAY_RULE_MEMBER(Type, name, Name, initial, accessors, json, key, copy) Type name##_ = initial;
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_MEMBER)
#undef HX_DISPLAY_RULE_MEMBER

  std::atomic<std::uint64_t> changeCount_{0};
  std::atomic<bool> observing_{true};
  // Guards the fields another thread may write: the icon (web icon loads), the icon path
  // and name (the solution's type icon arriving later), the icon size and image scale
  // (computed on reading), and the delegate.
  mutable platform::Mutex mutex_;  // the fields named above, delegate_
  std::weak_ptr<HXLocationDisplayRuleDelegate> delegate_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
