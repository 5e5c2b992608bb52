/*
 * Supplies font faces and pango contexts from one private fontconfig configuration. Its XML is put
 * together in memory and loaded at the first use. Two paths then read it: sdkFontFaces lists its
 * fonts once into a shared vector, and each thread's font map is bound to it, so names are looked
 * up among the same fonts that text is drawn with.
 */
#include "platform/graphics/font_library.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "corvella_build_config.h"
#include "platform/storage/paths.h"

namespace corvella::platform {

namespace {

// Enough for element text, which is where both callers put the result; an attribute value would
// need its quotes escaped too.
std::string xmlEscaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The SDK's configuration: its font folders and a cache folder of its own, nothing else
// (no rules that would pull in other fonts).
std::string configurationText() {
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  const std::filesystem::path cache = paths().cachesDirectory / "fontconfig";
  xml += "  <cachedir>" + xmlEscaped(cache.string()) + "</cachedir>\n";
  const std::string_view folders = CORVELLA_BUILD_FONT_DIRS;
  // Splits at semicolons and skips empty parts: "a;;b" gives the folders a and b. The step to end
  // + 1 carries start past the size after the last part, which ends the loop; an empty list takes
  // one pass and adds nothing.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(';', start);
    if (end == std::string_view::npos) end = folders.size();
    if (end > start) xml += "  <dir>" + xmlEscaped(folders.substr(start, end - start)) + "</dir>\n";
    start = end + 1;
  }
  return xml + "</fontconfig>\n";
}

FcConfig* makeConfiguration() {
  FcConfig* config = FcConfigCreate();
  const std::string text = configurationText();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    // Without fonts, text measures and draws as nothing; the rest of the drawing works.
    FcConfigDestroy(config);
    // The failed configuration may be partly filled, so a new, empty one takes its place. Callers
    // always get a configuration, and the face list is then empty.
    config = FcConfigCreate();
  }
  return config;
}

// Made once, kept for the life of the process (fontconfig configurations are safe to
// share between threads).
FcConfig* sdkConfiguration() {
  static FcConfig* const config = makeConfiguration();
  return config;
}

// Takes the first value, as a font may carry its name in several languages. The string belongs to
// the pattern, so a copy is returned; a missing name gives an empty string.
std::string stringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<char*>(value)
                                                                         : std::string();
}

int integerOf(FcPattern* pattern, const char* object, int fallback) {
  int value = fallback;
  // Writes to value only on a match, so a missing property leaves the fallback.
  FcPatternGetInteger(pattern, object, 0, &value);
  return value;
}

PangoStretch stretchOf(int fontconfigWidth) {
  static constexpr std::pair<int, PangoStretch> kWidths[] = {
      {50, PANGO_STRETCH_ULTRA_CONDENSED}, {63, PANGO_STRETCH_EXTRA_CONDENSED},
      {75, PANGO_STRETCH_CONDENSED},       {87, PANGO_STRETCH_SEMI_CONDENSED},
      {100, PANGO_STRETCH_NORMAL},         {113, PANGO_STRETCH_SEMI_EXPANDED},
      {125, PANGO_STRETCH_EXPANDED},       {150, PANGO_STRETCH_EXTRA_EXPANDED},
      {200, PANGO_STRETCH_ULTRA_EXPANDED},
  };
  PangoStretch nearest = PANGO_STRETCH_NORMAL;
  int distance = 1 << 30;
  for (const auto& [width, stretch] : kWidths) {
    // The strict comparison keeps the earlier, narrower entry on a tie: 81 is 6 away from both 75
    // and 87 and gives condensed.
    if (std::abs(width - fontconfigWidth) < distance) {
      distance = std::abs(width - fontconfigWidth);
      nearest = stretch;
    }
  }
  return nearest;
}

std::vector<FontFace> listFaces() {
  std::vector<FontFace> faces;
  FcFontSet* fonts = FcConfigGetFonts(sdkConfiguration(), FcSetSystem);
  // The set can be null when the configuration has no fonts built.
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    const int slant = integerOf(font, FC_SLANT, FC_SLANT_ROMAN);
    // Fontconfig has a weight scale of its own (regular 80, bold 200); the conversion gives the
    // 400 and 700 that Font works with.
    faces.push_back({stringOf(font, FC_FAMILY), stringOf(font, FC_FULLNAME),
                     stringOf(font, FC_POSTSCRIPT_NAME),
                     FcWeightToOpenType(integerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR)),
                     slant == FC_SLANT_ITALIC    ? PANGO_STYLE_ITALIC
                     : slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                 : PANGO_STYLE_NORMAL,
                     stretchOf(integerOf(font, FC_WIDTH, FC_WIDTH_NORMAL))});
  }
  return faces;
}

// The calling thread's font map over the SDK's configuration.
PangoFontMap* threadFontMap() {
  thread_local const GObjectPtr<PangoFontMap> fontMap = [] {
    GObjectPtr<PangoFontMap> map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    // Must come before a context uses the map, which would otherwise search the default fontconfig
    // configuration. The cast holds because a map for the FT font type is a fontconfig-based one.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), sdkConfiguration());
    return map;
  }();
  return fontMap.get();
}

}  // namespace

const std::vector<FontFace>& sdkFontFaces() {
  static const std::vector<FontFace> faces = listFaces();
  return faces;
}

GObjectPtr<PangoContext> newSdkPangoContext() {
  GObjectPtr<PangoContext> context(pango_font_map_create_context(threadFontMap()));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context.get(), options);
  // The context has taken a copy of the options, so they are freed here.
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context.get(), FALSE);
  return context;
}

}  // namespace corvella::platform
