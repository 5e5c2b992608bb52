/*
 * Builds font values and turns them into pango descriptions. A lookup by name copies the matching
 * face's family, and for a face name its weight, style and stretch, into the Font; systemFont
 * fills these in without a lookup. Sizes pass through validSize in the constructor and in
 * withSize, so a Font's size stays above 0 and within kMaxFontSize.
 */
#include "platform/graphics/font.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "platform/graphics/font_library.h"

namespace corvella::platform {

namespace {

// The family of the system font.
constexpr char kSystemFamily[] = "DejaVu Sans";

constexpr int kWeights[] = {100, 200, 300, 400, 500, 600, 700, 800, 900};  // by FontWeight

double validSize(double pointSize) {
  if (!(pointSize > 0)) return kDefaultFontSize;  // also NaN
  return std::min(pointSize, kMaxFontSize);
}

// Only ASCII letters are folded; other bytes must be equal.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Font::Font() : Font(systemFont(kDefaultFontSize)) {}

Font::Font(std::string family, int weight, int style, int stretch, double pointSize)
    : family_(std::move(family)),
      weight_(weight),
      style_(style),
      stretch_(stretch),
      pointSize_(validSize(pointSize)) {}

Font Font::systemFont(double pointSize, FontWeight weight) {
  return Font(kSystemFamily, kWeights[static_cast<int>(weight)], PANGO_STYLE_NORMAL, PANGO_STRETCH_NORMAL,
              pointSize);
}

Font Font::boldSystemFont(double pointSize) { return systemFont(pointSize, FontWeight::Bold); }

std::optional<Font> Font::fontWithName(std::string_view name, double pointSize) {
  const auto& faces = sdkFontFaces();
  for (const auto& face : faces) {
    // Face names are tried over the whole list before any family name, so a name that is both
    // gives the exact face.
    if (sameIgnoringCase(face.fullName, name) || sameIgnoringCase(face.postScriptName, name))
      return Font(face.family, face.weight, face.style, face.stretch, pointSize);
  }
  for (const auto& face : faces) {
    if (sameIgnoringCase(face.family, name))
      return Font(face.family, kWeights[static_cast<int>(FontWeight::Regular)], PANGO_STYLE_NORMAL,
                  PANGO_STRETCH_NORMAL, pointSize);
  }
  return std::nullopt;
}

std::vector<std::string> Font::familyNames() {
  // A family has several faces; the set drops the repeats and sorts.
  std::set<std::string> families;
  for (const auto& face : sdkFontFaces()) families.insert(face.family);
  return {families.begin(), families.end()};
}

FontWeight Font::weight() const {
  // The nearest of the named weights.
  const auto nearest = std::min_element(std::begin(kWeights), std::end(kWeights), [this](int a, int b) {
    // Of two equally near weights the lighter wins, as min_element keeps the first: 350 is 50 away
    // from both 300 and 400 and gives Light.
    return std::abs(a - weight_) < std::abs(b - weight_);
  });
  return static_cast<FontWeight>(nearest - std::begin(kWeights));
}

Font Font::withSize(double pointSize) const {
  Font font = *this;
  font.pointSize_ = validSize(pointSize);
  return font;
}

std::size_t Font::hash() const {
  std::size_t h = std::hash<std::string>()(family_);
  // The same five fields as operator== compares, so equal fonts hash alike.
  for (const std::size_t part : {std::hash<int>()(weight_), std::hash<int>()(style_),
                                 std::hash<int>()(stretch_), std::hash<double>()(pointSize_)})
    h = h * 1099511628211ull ^ part;
  return h;
}

PangoFontDescription* newPangoFontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family_.c_str());
  pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight_));
  pango_font_description_set_style(description, static_cast<PangoStyle>(font.style_));
  pango_font_description_set_stretch(description, static_cast<PangoStretch>(font.stretch_));
  // Pango counts in units of 1/PANGO_SCALE, so size 12 is passed as 12 x 1024 = 12288.
  pango_font_description_set_absolute_size(description, font.pointSize_ * PANGO_SCALE);
  return description;
}

}  // namespace corvella::platform
