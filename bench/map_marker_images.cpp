// Marker label images of the sample venue generator's 20 000-location variant: each
// location's name to the right of its type's 24 x 24 point icon, with the white halo, at a
// screen scale of 2, drawn three ways in turns over the same markers:
// - a plain cairo + pango program of our own (one pango context for the thread, the same
//   font, size, layout and halo as the SDK's labels): the reference;
// - the SDK's renderer, cold: the marker image described with the settings in force and
//   drawn;
// - the SDK's cache hit: the same description, its cache key and the marker image cache
//   lookup, as the marker manager makes it for every marker it shows.
// Each iteration draws a batch of markers (the next ones of the 20 000) each way; the
// order of the first two turns alternates, so a shared machine's load weighs on both
// alike. The counters give the cold draw's time against the reference ("cold/reference",
// target at most 1.5) and against the cache hit ("cold/cached", target at least 100).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "map/markers/HXDynamicContentSizeHelper.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/markers/HXMarkerImageDescription.h"
#include "map/markers/HXMarkerImageRenderer.h"
#include "map/markers/HXMarkerViewImageCache.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/main_screen.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"
#include "tools/sample_venue/catalogue.cpp"
#include "tools/sample_venue/venue_plan.cpp"

namespace {

using namespace corvella;
using Clock = std::chrono::steady_clock;

constexpr int kLocations = 20000;
constexpr int kBatch = 64;
constexpr double kScale = 2;
constexpr platform::Size kIconSize{24, 24};

struct Marker {
  std::string title;
  HXImagePtr icon;
  cairo_surface_t* iconSurface;
};

// An icon of its own for each type: a coloured disc with a white square.
HXImagePtr typeIcon(std::size_t index) {
  auto context = platform::ImageContext::create(kIconSize, false, kScale);
  context->setFillColor(platform::Color((index * 37 % 255) / 255.0, (index * 91 % 255) / 255.0, 0.6));
  context->fillEllipse({{0, 0}, kIconSize});
  context->setFillColor(platform::Color(1, 1, 1));
  context->fillRoundedRect({{8, 8}, {8, 8}}, 2);
  return context->finishImage();
}

// The icon's pixels as a cairo surface of the reference's own.
cairo_surface_t* surfaceOf(const platform::Image& image) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight());
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.pixelHeight(); ++y)
    std::copy_n(image.row(y).data(), image.pixelWidth() * 4, data + y * stride);
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The reference: what a program of its own does with cairo and pango to draw a label.
class ReferenceRenderer {
 public:
  ReferenceRenderer()
      : fontMap_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(fontMap_)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    font_ = pango_font_description_from_string("DejaVu Sans Bold");
    pango_font_description_set_absolute_size(font_, 14 * PANGO_SCALE);
  }
  ~ReferenceRenderer() {
    pango_font_description_free(font_);
    g_object_unref(context_);
    g_object_unref(fontMap_);
  }

  // The label image's pixels; their number, for the optimiser not to drop the work.
  std::size_t draw(const Marker& marker) {
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, font_);
    pango_layout_set_text(layout, marker.title.c_str(), -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double textWidth = double(logical.width) / PANGO_SCALE;
    const double textHeight = double(logical.height) / PANGO_SCALE;
    const double width = kIconSize.width + 8 + textWidth;
    const double height = std::max(kIconSize.height, textHeight);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(width * kScale)),
                                                          int(std::ceil(height * kScale)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    cairo_save(cr);
    cairo_translate(cr, 0, (height - kIconSize.height) / 2);
    cairo_scale(cr, 1 / kScale, 1 / kScale);
    cairo_set_source_surface(cr, marker.iconSurface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    pango_cairo_update_layout(cr, layout);
    cairo_set_source_rgb(cr, 0x22 / 255.0, 0x22 / 255.0, 0x22 / 255.0);
    cairo_move_to(cr, kIconSize.width + 4, 0);
    pango_cairo_show_layout(cr, layout);
    cairo_move_to(cr, kIconSize.width + 4, 0);
    pango_cairo_layout_path(cr, layout);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 0.04 * 14);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::size_t pixels =
        std::size_t(cairo_image_surface_get_width(surface)) * cairo_image_surface_get_height(surface);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    return pixels;
  }

 private:
  PangoFontMap* fontMap_;
  PangoContext* context_;
  PangoFontDescription* font_;
};

struct LabelEnvironment {
  LabelEnvironment() {
    char folderName[] = "/tmp/corvella-bench-XXXXXX";
    folder = mkdtemp(folderName);
    platform::install();
    platform::Paths paths;
    paths.cachesDirectory = folder / "caches";
    paths.appResourcesDirectory = folder / "resources";
    platform::setPaths(paths);
    platform::MainScreen::setScale(kScale);
    HXDynamicContentSizeHelper::sharedInstance();

    const auto venue = sample_venue::planVenue({42, kLocations});
    for (const auto& location : venue.locations) {
      auto& icon = icons[location.type];
      if (!icon.first) {
        icon.first = typeIcon(icons.size());
        icon.second = surfaceOf(*icon.first);
      }
      markers.push_back({location.name.at("en"), icon.first, icon.second});
    }
  }
  ~LabelEnvironment() {
    for (auto& [type, icon] : icons) cairo_surface_destroy(icon.second);
    platform::shutdown();
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  std::map<std::string, std::pair<HXImagePtr, cairo_surface_t*>> icons;  // by type
  std::vector<Marker> markers;
};

LabelEnvironment& environment() {
  static LabelEnvironment shared;
  return shared;
}

HXMarkerImageDescription describe(const Marker& marker) {
  return HXMarkerImageDescription::current(marker.title, marker.icon, kIconSize, false,
                                           HXMarkerImageRenderer::kNoLabelWidthLimit);
}

void BM_LabelImagesInTurns(benchmark::State& state) {
  auto& env = environment();
  ReferenceRenderer reference;
  // Fonts and glyph caches loaded before the clock runs, for both.
  for (int i = 0; i < kBatch; ++i) {
    reference.draw(env.markers[i]);
    HXMarkerImageRenderer::markerImage(describe(env.markers[i]));
  }
  std::array<Clock::duration, 3> spent{};  // reference, cold, cached
  std::size_t next = 0;
  std::size_t iteration = 0;
  std::size_t drawn = 0;
  std::vector<HXImagePtr> images(kBatch);
  for (auto _ : state) {
    const std::size_t first = next;
    next = (next + kBatch) % (env.markers.size() - kBatch);
    const auto referenceTurn = [&] {
      const auto start = Clock::now();
      for (int i = 0; i < kBatch; ++i) drawn += reference.draw(env.markers[first + i]);
      spent[0] += Clock::now() - start;
    };
    const auto coldTurn = [&] {
      const auto start = Clock::now();
      for (int i = 0; i < kBatch; ++i)
        images[i] = HXMarkerImageRenderer::markerImage(describe(env.markers[first + i]));
      spent[1] += Clock::now() - start;
    };
    if (iteration++ % 2 == 0) {
      referenceTurn();
      coldTurn();
    } else {
      coldTurn();
      referenceTurn();
    }
    for (int i = 0; i < kBatch; ++i)
      HXMarkerViewImageCache::setImageForKey(images[i], describe(env.markers[first + i]).cacheKey());
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(
          HXMarkerViewImageCache::getImageForKey(describe(env.markers[first + i]).cacheKey()));
    spent[2] += Clock::now() - start;
    benchmark::DoNotOptimize(drawn);
  }
  const auto perMarker = [&](std::size_t turn) {
    return std::chrono::duration<double, std::micro>(spent[turn]).count() / (double(iteration) * kBatch);
  };
  state.counters["reference us"] = perMarker(0);
  state.counters["cold us"] = perMarker(1);
  state.counters["cached us"] = perMarker(2);
  state.counters["cold/reference"] = double(spent[1].count()) / double(spent[0].count());
  state.counters["cold/cached"] = double(spent[1].count()) / double(spent[2].count());
}
BENCHMARK(BM_LabelImagesInTurns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
