/*
 * Holds how a location is drawn, with its icon, label, polygon and 2D model, and at which zooms.
 * One field table, expanded with different macros, yields the JSON staging, the plain reporting
 * setters, the writer and the copy. fromJson stages the values, applies them through setters, then
 * settles what depends on several fields and may start an icon load. Setters that report a change
 * go through changed(), which counts it and tells the delegate. mutex_ guards the name, the icon
 * with its path and size, and the delegate, and setters release it before they call changed().
 */
#include "Public/data/records/display/HXLocationDisplayRule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Private/data/services/HXServices.h"
#include "Public/data/records/HXLocation.h"
#include "Public/data/records/HXSolution.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/json/json_mapping.h"
#include "platform/storage/paths.h"

namespace corvella {

using namespace corvella::platform;

namespace {

// The JSON values of a rule that the table reads, as the mapping reads them; the rule
// then assigns what was present through its setters.
#define HX_DISPLAY_RULE_STAGED_Json(Type, name) std::optional<Type> name;
// A colour is staged as its text; fromJson turns it into a colour when it applies the field.
#define HX_DISPLAY_RULE_STAGED_HexColor(Type, name) std::optional<std::string> name;
// WriteOnly, Own and None fields get no staged member, so the mapping neither reads them nor fails
// on them.
#define HX_DISPLAY_RULE_STAGED_WriteOnly(Type, name)
#define HX_DISPLAY_RULE_STAGED_Own(Type, name)
#define HX_DISPLAY_RULE_STAGED_None(Type, name)
// The table hands each field's columns to this macro, and the json column is pasted onto the
// macro's name to pick one of the variants above. A new word in that column needs a variant in
// each such family: staging, keys, applying and writing.
#define HX_DISPLAY_RULE_STAGED(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_STAGED_##json(Type, name)

// The trailing comma lets the expansions stand side by side as entries of one brace list; the
// empty variants below add no entry.
#define HX_DISPLAY_RULE_KEY_Json(name, key) {key, &RuleJson::name},
#define HX_DISPLAY_RULE_KEY_HexColor(name, key) {key, &RuleJson::name},
#define HX_DISPLAY_RULE_KEY_WriteOnly(name, key)
#define HX_DISPLAY_RULE_KEY_Own(name, key)
#define HX_DISPLAY_RULE_KEY_None(name, key)
#define HX_DISPLAY_RULE_KEY(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_KEY_##json(name, key)

// The staged members are optional, so fromJson can tell an absent key from a value that equals the
// rule's default. Members and keys come from the same table, which keeps the two lists in step.
struct RuleJson {
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_STAGED)

  static const JsonMapping<RuleJson>& jsonMapping() {
    static const JsonMapping<RuleJson> mapping{HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_KEY)};
    return mapping;
  }
};

#undef HX_DISPLAY_RULE_KEY
#undef HX_DISPLAY_RULE_KEY_None
#undef HX_DISPLAY_RULE_KEY_Own
#undef HX_DISPLAY_RULE_KEY_WriteOnly
#undef HX_DISPLAY_RULE_KEY_HexColor
#undef HX_DISPLAY_RULE_KEY_Json
#undef HX_DISPLAY_RULE_STAGED
#undef HX_DISPLAY_RULE_STAGED_None
#undef HX_DISPLAY_RULE_STAGED_Own
#undef HX_DISPLAY_RULE_STAGED_WriteOnly
#undef HX_DISPLAY_RULE_STAGED_HexColor
#undef HX_DISPLAY_RULE_STAGED_Json

// Puts a field's value at its key path, unless its converter leaves it out (an absent
// value).
template <class T>
void putJson(nlohmann::json& object, const char* keyPath, const T& value) {
  if (auto written = JsonConverter<T>::write(value))
    setJsonValueAtKeyPath(object, keyPath, std::move(*written));
}

// A null counts as missing here, so callers have one case to test instead of two.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A value of another type counts as absent too: the text "12" gives no number rather than an
// error.
std::optional<double> number(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The hex-colour reader: the first character is skipped and the rest read as one
// hexadecimal number; 8 digits are RRGGBBAA, anything else RRGGBB with alpha 1.
std::optional<HXRuleColor> colorFromHexText(const std::string& text) {
  // A single character would be just the skipped prefix, with no digit to read.
  if (text.size() < 2) return std::nullopt;
  unsigned long long value = 0;
  const std::string lower = platform::lowerAscii(text);
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int c = static_cast<unsigned char>(lower[i]);
    // Reading stops at the first character that is no hex digit and keeps the value so far.
    if (!std::isxdigit(c)) break;
    value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
  }
  // Moves the wanted byte to the bottom and scales it to 0..1, so 0x80 gives 128 / 255, about
  // 0.502.
  auto byte = [](unsigned long long v, int shift) {
    return static_cast<double>((v >> shift) & 0xFF) / 255.0;
  };
  // The length includes the skipped character. "#FF8000CC" gives red 1, green about 0.502, blue 0
  // and alpha 0.8, while "#FF8000" takes the other return with alpha 1.
  if (text.size() == 9) return HXRuleColor{byte(value, 24), byte(value, 16), byte(value, 8), byte(value, 0)};
  return HXRuleColor{byte(value, 16), byte(value, 8), byte(value, 0), 1.0};
}

// Alpha is not part of the text, so a caller that needs it has to write it separately, as toJson
// does for the polygon.
std::string hexText(const HXRuleColor& color) {
  // Clamping keeps each channel to two digits, which the eight-byte buffer relies on: the "#", six
  // digits and the closing zero. Adding 0.5 rounds to the nearest value, so 0.5 becomes 128, which
  // is 80 in hex.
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
  // No rule is made until the mapped fields and the model flag have been read, so a failure leaves
  // neither a half-filled rule nor a started icon load.
  RuleJson json;
  if (!fillJsonFields(json, object, error)) return nullptr;
  // "model2D"/"visible" is applied below, but a value that is no flag fails the rule.
  std::optional<bool> model2DVisible;
  if (const nlohmann::json* visible = jsonValueAtKeyPath(object, "model2D.visible");
      visible && !visible->is_null()) {
    bool flag = false;
    if (!JsonConverter<bool>::read(*visible, flag, error)) {
      prependJsonKeyPath(error, "model2D.visible");
      return nullptr;
    }
    model2DVisible = flag;
  }

  auto rule = std::make_shared<HXLocationDisplayRule>();
  // The fields the table reads, in its order (so the label switch comes before the
  // template, and a template in the JSON stands).
#define HX_DISPLAY_RULE_APPLY_Json(name, Name) \
  if (json.name) rule->set##Name(std::move(*json.name));
// A text too short to hold a colour still counts as present and sets the field to no colour.
#define HX_DISPLAY_RULE_APPLY_HexColor(name, Name) \
  if (json.name) rule->set##Name(colorFromHexText(*json.name));
#define HX_DISPLAY_RULE_APPLY_WriteOnly(name, Name)
#define HX_DISPLAY_RULE_APPLY_Own(name, Name)
#define HX_DISPLAY_RULE_APPLY_None(name, Name)
#define HX_DISPLAY_RULE_APPLY(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_APPLY_##json(name, Name)
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_APPLY)
#undef HX_DISPLAY_RULE_APPLY
#undef HX_DISPLAY_RULE_APPLY_None
#undef HX_DISPLAY_RULE_APPLY_Own
#undef HX_DISPLAY_RULE_APPLY_WriteOnly
#undef HX_DISPLAY_RULE_APPLY_HexColor
#undef HX_DISPLAY_RULE_APPLY_Json

  rule->setDefaultClusteringId();
  // Without a switch in the JSON the label's own text decides. setShowLabel then leaves the
  // template alone, since it changes label_ only when switch and template disagree.
  if (!json.showLabel) rule->setShowLabel(rule->label_ && !rule->label_->empty());
  if (!json.showIcon) rule->setShowIcon(true);
  // Anything but an object under "polygon" is passed over, and the rule keeps its polygon
  // defaults.
  if (const nlohmann::json* polygon = member(object, "polygon"); polygon && polygon->is_object()) {
    if (const nlohmann::json* visible = member(*polygon, "visible")) {
      bool flag = false;
      // Unlike "model2D.visible", a value here that is no flag does not fail the rule;
      // setShowPolygon is just not called, so didSetShowPolygon_ is not raised.
      if (JsonConverter<bool>::read(*visible, flag, nullptr)) rule->setShowPolygon(flag);
    }
    // A missing number is assigned as absent, replacing the field's initial value. For the two
    // zooms shouldShowPolygonAtZoom then reads 99.
    rule->setZOnPolygon(number(*polygon, "zoomFrom"));
    rule->setZOffPolygon(number(*polygon, "zoomTo"));
    rule->setPolygonStrokeWidth(number(*polygon, "strokeWidth"));
    // Null serves for a missing key: colorFromHex then finds no text, or finds no number and takes
    // the default opacity. The lambda returns a reference, so this value must outlive its call.
    static const nlohmann::json none;
    auto value = [&](const char* key) -> const nlohmann::json& {
      const nlohmann::json* v = member(*polygon, key);
      return v ? *v : none;
    };
    rule->setPolygonStrokeColor(colorFromHex(value("strokeColor"), value("strokeOpacity"), 0.8));
    rule->setPolygonFillColor(colorFromHex(value("fillColor"), value("fillOpacity"), 0.5));
  }
  // Without a model the flag is dropped, and didSetModel2DVisible_ is not raised here either.
  if (rule->model2DModel_ && model2DVisible) rule->setModel2DVisible(*model2DVisible);
  // This comes last because it needs the settled icon switch and path. A web path loads in the
  // background, so the rule may be returned before its icon is set.
  if (rule->showIcon_ && rule->iconPath() && !rule->iconPath()->empty() && !rule->icon())
    rule->fetchIcon(rule->iconPath());
  return rule;
}

nlohmann::json HXLocationDisplayRule::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  // The fields are read directly while the lock is held, since getters such as name() would take
  // mutex_ again.
  MutexLock lock(mutex_);
#define HX_DISPLAY_RULE_WRITE_Json(name, key) putJson(out, key, name##_);
// WriteOnly fields are written just like Json ones, although the mapping does not read them back.
#define HX_DISPLAY_RULE_WRITE_WriteOnly(name, key) putJson(out, key, name##_);
#define HX_DISPLAY_RULE_WRITE_HexColor(name, key) \
  if (name##_) setJsonValueAtKeyPath(out, key, hexText(*name##_));
#define HX_DISPLAY_RULE_WRITE_Own(name, key)
#define HX_DISPLAY_RULE_WRITE_None(name, key)
#define HX_DISPLAY_RULE_WRITE(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_WRITE_##json(name, key)
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_WRITE)
#undef HX_DISPLAY_RULE_WRITE
#undef HX_DISPLAY_RULE_WRITE_None
#undef HX_DISPLAY_RULE_WRITE_Own
#undef HX_DISPLAY_RULE_WRITE_HexColor
#undef HX_DISPLAY_RULE_WRITE_WriteOnly
#undef HX_DISPLAY_RULE_WRITE_Json
  // The polygon's colours: the colour as text, its alpha as the opacity beside it.
  nlohmann::json& polygon = out["polygon"];
  // The indexing above adds the key even if nothing is ever put under it. It then stays null,
  // which fromJson treats as missing.
  if (polygonStrokeColor_) {
    polygon["strokeColor"] = hexText(*polygonStrokeColor_);
    polygon["strokeOpacity"] = polygonStrokeColor_->alpha;
  }
  if (polygonFillColor_) {
    polygon["fillColor"] = hexText(*polygonFillColor_);
    polygon["fillOpacity"] = polygonFillColor_->alpha;
  }
  return out;
}

// --- named rules ---------------------------------------------------------------------

std::shared_ptr<HXLocationDisplayRule> HXLocationDisplayRule::makeNamed(std::optional<std::string> name,
                                                                        double zoomLevelOn) {
  auto rule = std::make_shared<HXLocationDisplayRule>();
  rule->setName(std::move(name));
  // Narrowed to single precision, the precision in which show() compares it: 15.1 is stored as
  // about 15.1000004.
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
  // Taken before the move and from the argument, because setIcon may put the empty image in place
  // of null, and icon_ could then no longer tell whether an icon was given.
  const bool hasIcon = icon != nullptr;
  auto rule = makeNamed(std::move(name), zoomLevelOn);
  rule->setIcon(std::move(icon));
  // Written past setShowLabel, which would put in or clear the label template and report a change.
  rule->showLabel_ = showLabel;
  rule->setShowIcon(hasIcon);
  return rule;
}

std::shared_ptr<HXLocationDisplayRule>
HXLocationDisplayRule::initWithNameAndIconURLAndZoomLevelOnAndShowLabel(std::optional<std::string> name,
                                                                        std::optional<std::string> iconURL,
                                                                        double zoomLevelOn, bool showLabel) {
  auto rule = makeNamed(std::move(name), zoomLevelOn);
  // Just the path is stored and no load starts here; the image itself takes a fetchIcon call.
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
      // The solution may arrive after the caller has dropped the rule, so the callback holds the
      // rule weakly and the name by value.
      std::weak_ptr<HXLocationDisplayRule> weak = rule;
      services->content.solution([weak, typeName = *name](std::shared_ptr<HXSolution> solution) {
        auto rule = weak.lock();
        // A path set in the meantime wins over the one the solution has for this type.
        if (!rule || !solution || rule->iconPath()) return;
        rule->setIconPath(solution->getTypeUrl(typeName));
      });
    }
  }
  return rule;
}

// --- accessors -----------------------------------------------------------------------

void HXLocationDisplayRule::changed() {
  // While observing_ is off, edits neither count nor reach the delegate.
  if (!observing_) return;
  ++changeCount_;
  // delegate() takes mutex_, which is why the setters let go of it before they get here. The
  // locked pointer keeps the delegate alive during the call.
  if (auto delegate = this->delegate().lock()) delegate->displayRuleWasUpdated(*this);
}

std::optional<std::string> HXLocationDisplayRule::name() const {
  MutexLock lock(mutex_);
  return name_;
}

void HXLocationDisplayRule::setName(std::optional<std::string> name) {
  {
    MutexLock lock(mutex_);
    name_ = std::move(name);
  }
  // Called outside the lock, because setDefaultClusteringId reads the name through name(), which
  // takes it.
  setDefaultClusteringId();
}

void HXLocationDisplayRule::setDefaultClusteringId() {
  // An id already present stands, so the first name becomes the clustering id and a later renaming
  // leaves it.
  if (clusteringId_) return;
  if (auto n = name()) setClusteringId(n);
}

// The setters of the Counted fields of the table.
#define HX_DISPLAY_RULE_SETTER_Counted(Type, name, Name) \
  void HXLocationDisplayRule::set##Name(Type value) {    \
    name##_ = std::move(value);                          \
    changed();                                           \
  }
// Plain and Custom fields get no setter from this expansion.
#define HX_DISPLAY_RULE_SETTER_Plain(Type, name, Name)
#define HX_DISPLAY_RULE_SETTER_Custom(Type, name, Name)
#define HX_DISPLAY_RULE_SETTER(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_SETTER_##accessors(Type, name, Name)
HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_SETTER)
#undef HX_DISPLAY_RULE_SETTER
#undef HX_DISPLAY_RULE_SETTER_Custom
#undef HX_DISPLAY_RULE_SETTER_Plain
#undef HX_DISPLAY_RULE_SETTER_Counted

std::optional<std::string> HXLocationDisplayRule::iconPath() const {
  MutexLock lock(mutex_);
  return iconPath_;
}

void HXLocationDisplayRule::setIconPath(std::optional<std::string> v) {
  {
    MutexLock lock(mutex_);
    iconPath_ = std::move(v);
  }
  changed();
}

HXImagePtr HXLocationDisplayRule::icon() const {
  MutexLock lock(mutex_);
  return icon_;
}

void HXLocationDisplayRule::setIcon(HXImagePtr image) {
  // Null becomes the empty image when the display-rule service is there, so passing null does not
  // simply clear the icon. Without the service it stays null.
  if (!image) {
    const auto displayRules = HXServices::current()->displayRules;
    image = displayRules ? displayRules->emptyImage() : nullptr;
  }
  {
    MutexLock lock(mutex_);
    icon_ = std::move(image);
  }
  changed();
}

void HXLocationDisplayRule::setShowLabel(bool v) {
  showLabel_ = v;
  changed();
  // Switch and template are kept in step: on without a template puts in "{{name}}", off with one
  // clears it. Whoever sets both must set the switch first, or the template may be lost.
  const bool hasTemplate = label_ && !label_->empty();
  if (v && !hasTemplate)
    setLabel(std::string("{{name}}"));
  else if (!v && hasTemplate)
    setLabel(std::string());
}

HXIconSize HXLocationDisplayRule::iconSize() {
  UniqueLock lock(mutex_);
  // Zero in both directions means not worked out yet. The result is kept in iconSize_, so later
  // calls return here, and setting 0 by 0 makes the next call work it out again.
  if (iconSize_.width != 0 || iconSize_.height != 0) return iconSize_;
  if (imageSize_) {
    // imageScale() takes mutex_ itself, so the lock is let go around the call.
    lock.unlock();
    const float scale = static_cast<float>(imageScale());
    lock.lock();
    // A 40 by 20 image at scale 1.5 gives 60 by 30; a missing side counts as 0.
    iconSize_ = {static_cast<double>(static_cast<float>(imageSize_->width().value_or(0)) * scale),
                 static_cast<double>(static_cast<float>(imageSize_->height().value_or(0)) * scale)};
  } else if (const auto displayRules = HXServices::current()->displayRules) {
    iconSize_ = displayRules->mapIconSize();
  }
  return iconSize_;
}

void HXLocationDisplayRule::setIconSize(HXIconSize size) {
  {
    MutexLock lock(mutex_);
    iconSize_ = size;
    // An explicit size is taken as it is, so the scale goes back to 1.
    imageScale_ = 1.0;
  }
  changed();
}

std::uint64_t HXLocationDisplayRule::labelMaxWidth() const {
  // Zero stands for no limit and reads as the largest value, while the field keeps the zero.
  return labelMaxWidth_ == 0 ? std::numeric_limits<std::uint64_t>::max() : labelMaxWidth_;
}
void HXLocationDisplayRule::setLabelMaxWidth(std::uint64_t v) {
  labelMaxWidth_ = v;
  changed();
}

void HXLocationDisplayRule::setVisible(bool v) {
  visible_ = v;
  changed();
}
void HXLocationDisplayRule::setShowPolygon(bool v) {
  showPolygon_ = v;
  // Records that a value was set, even one equal to the default, which showPolygon_ alone cannot
  // tell.
  didSetShowPolygon_ = true;
  changed();
}

void HXLocationDisplayRule::setModel2DVisible(bool v) {
  model2DVisible_ = v;
  didSetModel2DVisible_ = true;
  changed();
}

double HXLocationDisplayRule::imageScale() {
  MutexLock lock(mutex_);
  // A missing or zero scale is replaced in the field itself, so this getter writes and cannot be
  // const.
  if (!imageScale_ || *imageScale_ == 0) imageScale_ = 1.0;
  return *imageScale_;
}

void HXLocationDisplayRule::setImageScale(std::optional<double> value) {
  // Unlike setIconSize, this reports no change.
  MutexLock lock(mutex_);
  imageScale_ = value;
}

std::weak_ptr<HXLocationDisplayRuleDelegate> HXLocationDisplayRule::delegate() const {
  MutexLock lock(mutex_);
  return delegate_;
}

void HXLocationDisplayRule::setDelegate(std::weak_ptr<HXLocationDisplayRuleDelegate> delegate) {
  MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

// --- questions -----------------------------------------------------------------------

bool HXLocationDisplayRule::show(double zoom) const {
  if (!visible()) return false;
  const float on = static_cast<float>(zOn_.value_or(0));
  // A start at 21 or above is lowered to 20.7: with zOn_ at 22 the rule shows from 20.7 on.
  const float lower = on >= 21.0f ? 20.7f : on;
  if (zoom < lower) return false;
  const float off = static_cast<float>(zOff_.value_or(0));
  // An end below 1, or none at all, means no upper limit. With 15 and 18 the rule shows at 15, at
  // 18 and between.
  return off < 1.0f || zoom <= off;
}

bool HXLocationDisplayRule::shouldShowPolygonAtZoom(double zoom) const {
  // There is nothing to draw without a fill colour or a stroke colour that has some width.
  if (!polygonFillColor_ &&
      !(polygonStrokeColor_ && static_cast<float>(polygonStrokeWidth_.value_or(0)) > 0.0f))
    return false;
  const double off = zOffPolygon_.value_or(99);
  const double on = zOnPolygon_.value_or(99);
  if (!showPolygon_) return false;
  // A start above 20.7 is lowered to it, and so is a missing one, read as 99; a start of 17 stays
  // 17. In show() the lowering begins only at 21, so 20.9 stays there.
  const float lower = static_cast<float>(std::min(20.7, on));
  if (zoom < lower) return false;
  return off < 1 || zoom <= off;
}

bool HXLocationDisplayRule::shouldShow2DModelAtZoom(float zoom) const {
  if (!model2DModel_ || !model2DVisible_) return false;
  // Both ends belong to the range. A missing end is 0, which is a real limit here: without
  // model2DZoomTo_ no zoom above 0 passes.
  return static_cast<float>(model2DZoomFrom_.value_or(0)) <= zoom &&
         zoom <= static_cast<float>(model2DZoomTo_.value_or(0));
}

std::optional<std::string> HXLocationDisplayRule::getLabelContent(const HXLocation& location) const {
  // Without a template the label is the plain name; showLabel_ is not consulted here.
  if (!label_ || label_->empty()) return location.name();
  const std::string externalId = location.externalId().value_or("");
  // "{{name}} ({{roomId}})" for a location named Lobby with external id A1 gives "Lobby (A1)".
  // Both id marks take the external id, and a missing id leaves empty text.
  std::string text = replacingOccurrences(*label_, "{{name}}", location.name());
  text = replacingOccurrences(std::move(text), "{{roomId}}", externalId);
  return replacingOccurrences(std::move(text), "{{externalId}}", externalId);
}

// --- images --------------------------------------------------------------------------

void HXLocationDisplayRule::fetchIcon(const std::optional<std::string>& path) {
  auto services = HXServices::current()->displayRules;
  if (!services) return;
  // The argument decides where to look, while the rule's own path gives the image's name there.
  const std::string iconName = iconPath().value_or("");
  if (!path || path->empty()) {
    setIcon(services->mainResourceImage(iconName + ".png"));
  } else if (path->rfind("http", 0) == 0) {
    // The prefix test also lets https through. The load does not keep the rule alive, and
    // weak_from_this() is empty unless a shared_ptr owns the rule, in which case the image is
    // dropped.
    std::weak_ptr<HXLocationDisplayRule> weak = weak_from_this();
    DispatchQueue::global(Qos::Default).async([weak, services, url = *path] {
      HXImagePtr image = services->imageAtURL(url);
      // A load that gives nothing falls back to the empty image before the width is asked.
      if (!image) image = services->emptyImage();
      const double width = services->widthInPoints(image);
      // The wider test must come first: a width of 60 takes 3, 40 takes 2, and 32 or less stays as
      // loaded.
      if (width > 52)
        image = services->withScale(image, 3);
      else if (width > 32)
        image = services->withScale(image, 2);
      if (auto rule = weak.lock()) rule->setIcon(std::move(image));
    });
  } else {
    // A path "icons" leads to icons.bundle in the app's resource directory.
    const std::string bundle = paths().appResourcesDirectory.string() + "/" + *path + ".bundle";
    setIcon(services->bundleImage(bundle, iconName));
  }
}

void HXLocationDisplayRule::model2DImage(std::function<void(HXImagePtr)> callback) const {
  // The longer side decides: 10 by 5 metres gives 10 / 0.014, about 714, and a quarter of that is
  // about 179. The cap of 4096 makes 1024 the largest result.
  const double maxSize =
      std::min(std::max(model2DWidthMeters_.value_or(0) / 0.014, model2DHeightMeters_.value_or(0) / 0.014),
               4096.0) *
      0.25;
  // Model and size are captured by value, so the work does not need the rule any more. The
  // callback can run on this background queue, so it must not count on the caller's thread.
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
  // Without a hex text there is no colour, whatever the opacity says.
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
  // This locks the source alone; setters called below work on the copy and its own mutex. The
  // source's fields are read directly because its getters would take this lock again.
  MutexLock lock(mutex_);
// The copy column picks how a field travels: Direct bypasses the setter, Setter runs it with its
// side effects, and None copies nothing.
#define HX_DISPLAY_RULE_COPY_Direct(name, Name) c->name##_ = name##_;
#define HX_DISPLAY_RULE_COPY_Setter(name, Name) c->set##Name(name##_);
#define HX_DISPLAY_RULE_COPY_None(name, Name)
#define HX_DISPLAY_RULE_COPY(Type, name, Name, initial, accessors, json, key, copy) \
  HX_DISPLAY_RULE_COPY_##copy(name, Name)
  HX_LOCATION_DISPLAY_RULE_FIELDS(HX_DISPLAY_RULE_COPY)
#undef HX_DISPLAY_RULE_COPY
#undef HX_DISPLAY_RULE_COPY_None
#undef HX_DISPLAY_RULE_COPY_Setter
#undef HX_DISPLAY_RULE_COPY_Direct
  c->imageScale();  // the scale as read: at least 1
  return c;
}

}  // namespace corvella
