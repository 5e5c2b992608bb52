#include "Public/data/records/display/HXLocationDisplayRule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Private/data/services/HXServices.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXSolution.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/json/json_mapping.h"
#include "platform/storage/paths.h"

namespace corvella {

using namespace corvella::platform;

namespace {

// The JSON keys of a rule, read by the mapping; the rule then assigns what was present
// through its setters.
struct RuleJson {
  std::optional<double> zoomFrom, zoomTo;
  std::optional<std::string> icon, label;
  std::optional<std::string> highlightOutlineColor, highlightFillColor;
  std::optional<double> highlightStrokeWidth;
  std::optional<bool> labelVisible, iconVisible, showOutline, visible;
  std::optional<std::uint64_t> labelMaxWidth;
  std::optional<std::string> clusteringId;
  std::optional<std::int64_t> displayRank;
  std::optional<double> model2DBearing, model2DHeightMeters, model2DWidthMeters, model2DZoomFrom,
      model2DZoomTo;
  std::optional<std::string> model2DModel;
  std::optional<bool> model2DVisible;
  std::shared_ptr<HXSize> imageSize;
  std::optional<double> imageScale;
  std::optional<bool> cacheRenderedImage;

  static const JsonMapping<RuleJson>& jsonMapping() {
    static const JsonMapping<RuleJson> mapping{
        {"zoomFrom", &RuleJson::zoomFrom},
        {"zoomTo", &RuleJson::zoomTo},
        {"icon", &RuleJson::icon},
        {"label", &RuleJson::label},
        {"highlightOutlineColor", &RuleJson::highlightOutlineColor},
        {"highlightFillColor", &RuleJson::highlightFillColor},
        {"highlightStrokeWidth", &RuleJson::highlightStrokeWidth},
        {"labelVisible", &RuleJson::labelVisible},
        {"iconVisible", &RuleJson::iconVisible},
        {"showOutline", &RuleJson::showOutline},
        {"visible", &RuleJson::visible},
        {"labelMaxWidth", &RuleJson::labelMaxWidth},
        {"clusteringId", &RuleJson::clusteringId},
        {"displayRank", &RuleJson::displayRank},
        {"model2D.bearing", &RuleJson::model2DBearing},
        {"model2D.heightMeters", &RuleJson::model2DHeightMeters},
        {"model2D.model", &RuleJson::model2DModel},
        {"model2D.visible", &RuleJson::model2DVisible},
        {"model2D.widthMeters", &RuleJson::model2DWidthMeters},
        {"model2D.zoomFrom", &RuleJson::model2DZoomFrom},
        {"model2D.zoomTo", &RuleJson::model2DZoomTo},
        {"imageSize", &RuleJson::imageSize},
        {"imageScale", &RuleJson::imageScale},
        {"cacheRenderedImage", &RuleJson::cacheRenderedImage},
    };
    return mapping;
  }
};

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<double> number(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The hex-colour reader: the first character is skipped and the rest read as one
// hexadecimal number; 8 digits are RRGGBBAA, anything else RRGGBB with alpha 1.
std::optional<HXRuleColor> colorFromHexText(const std::string& text) {
  if (text.size() < 2) return std::nullopt;
  unsigned long long value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int c = std::tolower(static_cast<unsigned char>(text[i]));
    if (!std::isxdigit(c)) break;
    value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
  }
  auto byte = [](unsigned long long v, int shift) {
    return static_cast<double>((v >> shift) & 0xFF) / 255.0;
  };
  if (text.size() == 9) return HXRuleColor{byte(value, 24), byte(value, 16), byte(value, 8), byte(value, 0)};
  return HXRuleColor{byte(value, 16), byte(value, 8), byte(value, 0), 1.0};
}

std::string hexText(const HXRuleColor& color) {
  auto channel = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(color.red), channel(color.green),
                channel(color.blue));
  return text;
}

}  // namespace

// --- reading and writing -------------------------------------------------------------

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::fromJson(const nlohmann::json& object,
                                                                       HXError* error) {
  RuleJson json;
  if (!fillJsonFields(json, object, error)) return nullptr;
  auto rule = std::make_shared<HXLocationDisplayRule>();
  if (json.zoomFrom) rule->setZOn(json.zoomFrom);
  if (json.zoomTo) rule->setZOff(json.zoomTo);
  if (json.icon) rule->setIconPath(json.icon);
  // The label switch is applied before the template, so a template in the JSON stands.
  if (json.labelVisible) rule->setShowLabel(*json.labelVisible);
  if (json.label) rule->setLabel(json.label);
  if (json.highlightOutlineColor)
    rule->setHighlightOutlineColor(colorFromHexText(*json.highlightOutlineColor));
  if (json.highlightFillColor) rule->setHighlightFillColor(colorFromHexText(*json.highlightFillColor));
  if (json.highlightStrokeWidth) rule->setHighlightStrokeWidth(json.highlightStrokeWidth);
  if (json.iconVisible) rule->setShowIcon(*json.iconVisible);
  if (json.showOutline) rule->setShowOutline(*json.showOutline);
  if (json.visible) rule->setVisible(*json.visible);
  if (json.labelMaxWidth) rule->setLabelMaxWidth(*json.labelMaxWidth);
  if (json.clusteringId) rule->setClusteringId(json.clusteringId);
  if (json.displayRank) rule->setDisplayRank(*json.displayRank);
  if (json.model2DBearing) rule->setModel2DBearing(json.model2DBearing);
  if (json.model2DHeightMeters) rule->setModel2DHeightMeters(json.model2DHeightMeters);
  if (json.model2DModel) rule->setModel2DModel(json.model2DModel);
  if (json.model2DWidthMeters) rule->setModel2DWidthMeters(json.model2DWidthMeters);
  if (json.model2DZoomFrom) rule->setModel2DZoomFrom(json.model2DZoomFrom);
  if (json.model2DZoomTo) rule->setModel2DZoomTo(json.model2DZoomTo);
  if (json.imageSize) rule->setImageSize(json.imageSize);
  if (json.imageScale) rule->setImageScale(json.imageScale);
  if (json.cacheRenderedImage) rule->setCacheRenderedImage(*json.cacheRenderedImage);

  rule->setDefaultClusteringId();
  if (!json.labelVisible) rule->setShowLabel(rule->label_ && !rule->label_->empty());
  if (!json.iconVisible) rule->setShowIcon(true);
  if (const nlohmann::json* polygon = member(object, "polygon"); polygon && polygon->is_object()) {
    if (const nlohmann::json* visible = member(*polygon, "visible")) {
      bool flag = false;
      if (JsonConverter<bool>::read(*visible, flag, nullptr)) rule->setShowPolygon(flag);
    }
    rule->setZOnPolygon(number(*polygon, "zoomFrom"));
    rule->setZOffPolygon(number(*polygon, "zoomTo"));
    rule->setPolygonStrokeWidth(number(*polygon, "strokeWidth"));
    static const nlohmann::json none;
    auto value = [&](const char* key) -> const nlohmann::json& {
      const nlohmann::json* v = member(*polygon, key);
      return v ? *v : none;
    };
    rule->setPolygonStrokeColor(colorFromHex(value("strokeColor"), value("strokeOpacity"), 0.8));
    rule->setPolygonFillColor(colorFromHex(value("fillColor"), value("fillOpacity"), 0.5));
  }
  if (json.model2DModel && json.model2DVisible) rule->setModel2DVisible(*json.model2DVisible);
  if (rule->showIcon_ && rule->iconPath() && !rule->iconPath()->empty() && !rule->icon())
    rule->fetchIcon(rule->iconPath());
  return rule;
}

nlohmann::json HXLocationDisplayRule::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  auto put = [&](const char* key, const auto& value) {
    if (value) out[key] = *value;
  };
  put("zoomFrom", zOn_);
  put("zoomTo", zOff_);
  put("icon", iconPath());
  put("label", label_);
  out["labelVisible"] = showLabel_;
  out["iconVisible"] = showIcon_;
  out["showOutline"] = showOutline_;
  out["visible"] = visible_;
  out["labelMaxWidth"] = labelMaxWidth_;
  put("clusteringId", clusteringId_);
  out["displayRank"] = displayRank_;
  if (highlightOutlineColor_) out["highlightOutlineColor"] = hexText(*highlightOutlineColor_);
  if (highlightFillColor_) out["highlightFillColor"] = hexText(*highlightFillColor_);
  put("highlightStrokeWidth", highlightStrokeWidth_);
  nlohmann::json polygon = {{"visible", showPolygon_}};
  if (zOnPolygon_) polygon["zoomFrom"] = *zOnPolygon_;
  if (zOffPolygon_) polygon["zoomTo"] = *zOffPolygon_;
  if (polygonStrokeWidth_) polygon["strokeWidth"] = *polygonStrokeWidth_;
  if (polygonStrokeColor_) {
    polygon["strokeColor"] = hexText(*polygonStrokeColor_);
    polygon["strokeOpacity"] = polygonStrokeColor_->alpha;
  }
  if (polygonFillColor_) {
    polygon["fillColor"] = hexText(*polygonFillColor_);
    polygon["fillOpacity"] = polygonFillColor_->alpha;
  }
  out["polygon"] = polygon;
  nlohmann::json model = {{"visible", model2DVisible_}};
  if (model2DModel_) model["model"] = *model2DModel_;
  if (model2DBearing_) model["bearing"] = *model2DBearing_;
  if (model2DHeightMeters_) model["heightMeters"] = *model2DHeightMeters_;
  if (model2DWidthMeters_) model["widthMeters"] = *model2DWidthMeters_;
  if (model2DZoomFrom_) model["zoomFrom"] = *model2DZoomFrom_;
  if (model2DZoomTo_) model["zoomTo"] = *model2DZoomTo_;
  out["model2D"] = model;
  if (imageSize_) out["imageSize"] = writeJsonRecord(*imageSize_);
  put("imageScale", imageScale_);
  out["cacheRenderedImage"] = cacheRenderedImage_;
  return out;
}

// --- named rules ---------------------------------------------------------------------

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::makeNamed(std::optional<std::string> name,
                                                                        double zoomLevelOn) {
  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->setName(std::move(name));
  rule->setZOn(static_cast<double>(static_cast<float>(zoomLevelOn)));
  rule->setZOff(24.0);
  rule->setVisible(true);
  return rule;
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOn(
    std::optional<std::string> name, HXImagePtr icon, double zoomLevelOn) {
  return initWithNameAndIconAndZoomLevelOnAndShowLabel(std::move(name), std::move(icon), zoomLevelOn, false);
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::initWithNameAndIconAndZoomLevelOnAndShowLabel(
    std::optional<std::string> name, HXImagePtr icon, double zoomLevelOn, bool showLabel) {
  const bool hasIcon = icon != nullptr;
  auto rule = makeNamed(std::move(name), zoomLevelOn);
  rule->setIcon(std::move(icon));
  rule->showLabel_ = showLabel;
  rule->setShowIcon(hasIcon);
  return rule;
}

std::shared_ptr<HXLocationDisplayRule>
HXLocationDisplayRule::initWithNameAndIconURLAndZoomLevelOnAndShowLabel(std::optional<std::string> name,
                                                                        std::optional<std::string> iconURL,
                                                                        double zoomLevelOn, bool showLabel) {
  auto rule = makeNamed(std::move(name), zoomLevelOn);
  rule->setIconPath(std::move(iconURL));
  rule->showLabel_ = showLabel;
  rule->setShowIcon(true);
  return rule;
}

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::initWithNameAndZoomLevelOnAndShowLabel(
    std::optional<std::string> name, double zoomLevelOn, bool showLabel) {
  auto rule = makeNamed(name, zoomLevelOn);
  rule->setIcon(nullptr);
  rule->setShowIcon(true);
  rule->showLabel_ = showLabel;
  if (name) {
    if (const auto services = HXServices::current(); services->content.solution) {
      std::weak_ptr<HXLocationDisplayRule> weak = rule;
      services->content.solution([weak, typeName = *name](std::shared_ptr<HXSolution> solution) {
        auto rule = weak.lock();
        if (!rule || !solution || rule->iconPath()) return;
        rule->setIconPath(solution->getTypeUrl(typeName));
      });
    }
  }
  return rule;
}

// --- accessors -----------------------------------------------------------------------

void HXLocationDisplayRule::changed() {
  if (!observing_) return;
  ++changeCount_;
  if (auto delegate = this->delegate().lock()) delegate->displayRuleWasUpdated(*this);
}

std::optional<std::string> HXLocationDisplayRule::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void HXLocationDisplayRule::setName(std::optional<std::string> name) {
  {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }
  setDefaultClusteringId();
}

void HXLocationDisplayRule::setDefaultClusteringId() {
  if (clusteringId_) return;
  if (auto n = name()) setClusteringId(n);
}

void HXLocationDisplayRule::setZOn(std::optional<double> v) {
  zOn_ = v;
  changed();
}
void HXLocationDisplayRule::setZOff(std::optional<double> v) {
  zOff_ = v;
  changed();
}

std::optional<std::string> HXLocationDisplayRule::iconPath() const {
  std::lock_guard lock(mutex_);
  return iconPath_;
}

void HXLocationDisplayRule::setIconPath(std::optional<std::string> v) {
  {
    std::lock_guard lock(mutex_);
    iconPath_ = std::move(v);
  }
  changed();
}

void HXLocationDisplayRule::setLabel(std::optional<std::string> v) {
  label_ = std::move(v);
  changed();
}

HXImagePtr HXLocationDisplayRule::icon() const {
  std::lock_guard lock(mutex_);
  return icon_;
}

void HXLocationDisplayRule::setIcon(HXImagePtr image) {
  if (!image) {
    const auto& displayRules = HXServices::current()->displayRules;
    image = displayRules ? displayRules->emptyImage() : nullptr;
  }
  {
    std::lock_guard lock(mutex_);
    icon_ = std::move(image);
  }
  changed();
}

void HXLocationDisplayRule::setShowLabel(bool v) {
  showLabel_ = v;
  changed();
  const bool hasTemplate = label_ && !label_->empty();
  if (v && !hasTemplate)
    setLabel(std::string("{{name}}"));
  else if (!v && hasTemplate)
    setLabel(std::string());
}

void HXLocationDisplayRule::setShowIcon(bool v) {
  showIcon_ = v;
  changed();
}

HXIconSize HXLocationDisplayRule::iconSize() {
  std::unique_lock lock(mutex_);
  if (iconSize_.width != 0 || iconSize_.height != 0) return iconSize_;
  if (imageSize_) {
    lock.unlock();
    const float scale = static_cast<float>(imageScale());
    lock.lock();
    iconSize_ = {static_cast<double>(static_cast<float>(imageSize_->width().value_or(0)) * scale),
                 static_cast<double>(static_cast<float>(imageSize_->height().value_or(0)) * scale)};
  } else if (const auto& displayRules = HXServices::current()->displayRules) {
    iconSize_ = displayRules->mapIconSize();
  }
  return iconSize_;
}

void HXLocationDisplayRule::setIconSize(HXIconSize size) {
  {
    std::lock_guard lock(mutex_);
    iconSize_ = size;
    imageScale_ = 1.0;
  }
  changed();
}

std::uint64_t HXLocationDisplayRule::labelMaxWidth() const {
  return labelMaxWidth_ == 0 ? std::numeric_limits<std::uint64_t>::max() : labelMaxWidth_;
}
void HXLocationDisplayRule::setLabelMaxWidth(std::uint64_t v) {
  labelMaxWidth_ = v;
  changed();
}

void HXLocationDisplayRule::setShowOutline(bool v) {
  showOutline_ = v;
  changed();
}
void HXLocationDisplayRule::setVisible(bool v) {
  visible_ = v;
  changed();
}
void HXLocationDisplayRule::setShowPolygon(bool v) {
  showPolygon_ = v;
  didSetShowPolygon_ = true;
  changed();
}

void HXLocationDisplayRule::setHighlightOutlineColor(std::optional<HXRuleColor> v) {
  highlightOutlineColor_ = v;
  changed();
}
void HXLocationDisplayRule::setHighlightFillColor(std::optional<HXRuleColor> v) {
  highlightFillColor_ = v;
  changed();
}
void HXLocationDisplayRule::setHighlightStrokeWidth(std::optional<double> v) {
  highlightStrokeWidth_ = v;
  changed();
}
void HXLocationDisplayRule::setClusteringId(std::optional<std::string> v) {
  clusteringId_ = std::move(v);
  changed();
}
void HXLocationDisplayRule::setDisplayRank(std::int64_t v) {
  displayRank_ = v;
  changed();
}
void HXLocationDisplayRule::setZOnPolygon(std::optional<double> v) {
  zOnPolygon_ = v;
  changed();
}
void HXLocationDisplayRule::setZOffPolygon(std::optional<double> v) {
  zOffPolygon_ = v;
  changed();
}
void HXLocationDisplayRule::setPolygonStrokeWidth(std::optional<double> v) {
  polygonStrokeWidth_ = v;
  changed();
}
void HXLocationDisplayRule::setPolygonStrokeColor(std::optional<HXRuleColor> v) {
  polygonStrokeColor_ = v;
  changed();
}
void HXLocationDisplayRule::setPolygonFillColor(std::optional<HXRuleColor> v) {
  polygonFillColor_ = v;
  changed();
}
void HXLocationDisplayRule::setModel2DBearing(std::optional<double> v) {
  model2DBearing_ = v;
  changed();
}
void HXLocationDisplayRule::setModel2DHeightMeters(std::optional<double> v) {
  model2DHeightMeters_ = v;
  changed();
}
void HXLocationDisplayRule::setModel2DModel(std::optional<std::string> v) {
  model2DModel_ = std::move(v);
  changed();
}
void HXLocationDisplayRule::setModel2DVisible(bool v) {
  model2DVisible_ = v;
  didSetModel2DVisible_ = true;
  changed();
}
void HXLocationDisplayRule::setModel2DWidthMeters(std::optional<double> v) {
  model2DWidthMeters_ = v;
  changed();
}
void HXLocationDisplayRule::setModel2DZoomFrom(std::optional<double> v) {
  model2DZoomFrom_ = v;
  changed();
}
void HXLocationDisplayRule::setModel2DZoomTo(std::optional<double> v) {
  model2DZoomTo_ = v;
  changed();
}

double HXLocationDisplayRule::imageScale() {
  std::lock_guard lock(mutex_);
  if (!imageScale_ || *imageScale_ == 0) imageScale_ = 1.0;
  return *imageScale_;
}

std::weak_ptr<HXLocationDisplayRuleDelegate> HXLocationDisplayRule::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void HXLocationDisplayRule::setDelegate(std::weak_ptr<HXLocationDisplayRuleDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// --- questions -----------------------------------------------------------------------

bool HXLocationDisplayRule::show(double zoom) const {
  if (!visible()) return false;
  const float on = static_cast<float>(zOn_.value_or(0));
  const float lower = on >= 21.0f ? 20.7f : on;
  if (zoom < lower) return false;
  const float off = static_cast<float>(zOff_.value_or(0));
  return off < 1.0f || zoom <= off;
}

bool HXLocationDisplayRule::shouldShowPolygonAtZoom(double zoom) const {
  if (!polygonFillColor_ &&
      !(polygonStrokeColor_ && static_cast<float>(polygonStrokeWidth_.value_or(0)) > 0.0f))
    return false;
  const double off = zOffPolygon_.value_or(99);
  const double on = zOnPolygon_.value_or(99);
  if (!showPolygon_) return false;
  const float lower = static_cast<float>(std::min(20.7, on));
  if (zoom < lower) return false;
  return off < 1 || zoom <= off;
}

bool HXLocationDisplayRule::shouldShow2DModelAtZoom(float zoom) const {
  if (!model2DModel_ || !model2DVisible_) return false;
  return static_cast<float>(model2DZoomFrom_.value_or(0)) <= zoom &&
         zoom <= static_cast<float>(model2DZoomTo_.value_or(0));
}

std::optional<std::string> HXLocationDisplayRule::getLabelContent(const HXLocation& location) const {
  if (!label_ || label_->empty()) return location.name();
  const std::string externalId = location.externalId().value_or("");
  std::string text = replacingOccurrences(*label_, "{{name}}", location.name());
  text = replacingOccurrences(std::move(text), "{{roomId}}", externalId);
  return replacingOccurrences(std::move(text), "{{externalId}}", externalId);
}

// --- images --------------------------------------------------------------------------

void HXLocationDisplayRule::fetchIcon(const std::optional<std::string>& path) {
  auto services = HXServices::current()->displayRules;
  if (!services) return;
  const std::string iconName = iconPath().value_or("");
  if (!path || path->empty()) {
    setIcon(services->mainResourceImage(iconName + ".png"));
  } else if (path->rfind("http", 0) == 0) {
    std::weak_ptr<HXLocationDisplayRule> weak = weak_from_this();
    DispatchQueue::global(Qos::Default).async([weak, services, url = *path] {
      HXImagePtr image = services->imageAtURL(url);
      if (!image) image = services->emptyImage();
      const double width = services->widthInPoints(image);
      if (width > 52)
        image = services->withScale(image, 3);
      else if (width > 32)
        image = services->withScale(image, 2);
      if (auto rule = weak.lock()) rule->setIcon(std::move(image));
    });
  } else {
    const std::string bundle = paths().appResourcesDirectory.string() + "/" + *path + ".bundle";
    setIcon(services->bundleImage(bundle, iconName));
  }
}

void HXLocationDisplayRule::model2DImage(std::function<void(HXImagePtr)> callback) const {
  const double maxSize =
      std::min(std::max(model2DWidthMeters_.value_or(0) / 0.014, model2DHeightMeters_.value_or(0) / 0.014),
               4096.0) *
      0.25;
  DispatchQueue::global(Qos::Default)
      .async([model = model2DModel_.value_or(""), maxSize, callback = std::move(callback)] {
        auto services = HXServices::current()->displayRules;
        if (!services) {
          callback(nullptr);
          return;
        }
        services->model2DImage(model, maxSize, callback);
      });
}

std::optional<HXRuleColor> HXLocationDisplayRule::colorFromHex(const nlohmann::json& hex,
                                                               const nlohmann::json& opacity,
                                                               double defaultOpacity) {
  if (!hex.is_string()) return std::nullopt;
  const float alpha = opacity.is_number() ? opacity.get<float>() : static_cast<float>(defaultOpacity);
  // Opacities outside 0..1 would write more than one byte into the colour text.
  const unsigned long alphaByte = static_cast<unsigned long>(std::clamp(alpha, 0.0f, 1.0f) * 255);
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "%02lX", alphaByte);
  std::string text = hex.get<std::string>() + suffix;
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return colorFromHexText(text);
}

// --- copy ----------------------------------------------------------------------------

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::copy() const {
  auto c = std::make_shared<HXLocationDisplayRule>();
  {
    std::lock_guard lock(mutex_);
    c->icon_ = icon_;
    c->iconPath_ = iconPath_;
    c->iconSize_ = iconSize_;
    c->name_ = name_;
  }
  c->label_ = label_;
  c->zOn_ = zOn_;
  c->zOff_ = zOff_;
  c->showLabel_ = showLabel_;
  c->showIcon_ = showIcon_;
  c->showPolygon_ = showPolygon_;
  c->visible_ = visible_;
  c->showOutline_ = showOutline_;
  c->labelMaxWidth_ = labelMaxWidth_;
  double scale;
  {
    std::lock_guard lock(mutex_);
    scale = imageScale_ && *imageScale_ != 0 ? *imageScale_ : 1.0;
  }
  c->setImageScale(scale);
  c->setDisplayRank(displayRank_);
  c->setClusteringId(clusteringId_);
  c->setHighlightFillColor(highlightFillColor_);
  c->setHighlightOutlineColor(highlightOutlineColor_);
  c->setHighlightStrokeWidth(highlightStrokeWidth_);
  c->setShowPolygon(showPolygon_);
  c->setDidSetShowPolygon(didSetShowPolygon_);
  c->setZOnPolygon(zOnPolygon_);
  c->setZOffPolygon(zOffPolygon_);
  c->setPolygonStrokeWidth(polygonStrokeWidth_);
  c->setPolygonStrokeColor(polygonStrokeColor_);
  c->setPolygonFillColor(polygonFillColor_);
  c->setModel2DBearing(model2DBearing_);
  c->setModel2DHeightMeters(model2DHeightMeters_);
  c->setModel2DModel(model2DModel_);
  c->setModel2DVisible(model2DVisible_);
  c->setModel2DWidthMeters(model2DWidthMeters_);
  c->setModel2DZoomFrom(model2DZoomFrom_);
  c->setModel2DZoomTo(model2DZoomTo_);
  return c;
}

}  // namespace corvella
