/*
 * Draws PNG pictures in memory with cairo: a disc on a plain ground, coloured from a hashed name,
 * and map tiles of floor outlines and rooms. For a tile, worldPixel() projects longitude and
 * latitude to pixels of the whole world, tracePolygon() shifts them to the tile's corner, and
 * drawPolygons() fills and strokes the path. tilesCovering() uses the same projection, so its
 * addresses fit what floorTilePng() draws. Surfaces and contexts sit in unique_ptrs and are
 * released even when an exception leaves a function.
 */
#include "tests/support/sample_venue_pictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/foundation/text.h"

namespace corvella::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTileSize = 256;

struct Rgb {
  double r, g, b;
};

struct Palette {
  Rgb floor, floorLine, room, roomLine;
};

constexpr Palette kDay{{0.93, 0.93, 0.91}, {0.45, 0.45, 0.45}, {1.0, 1.0, 1.0}, {0.62, 0.64, 0.68}};
constexpr Palette kNight{{0.15, 0.20, 0.22}, {0.56, 0.64, 0.68}, {0.22, 0.28, 0.31}, {0.42, 0.50, 0.55}};

// The position of a point in the pixels of the whole world at zoom z.
std::pair<double, double> worldPixel(double longitude, double latitude, int z) {
  // The world is 2^z tiles wide, 512 pixels at zoom 1, where longitude 0 and latitude 0 both land
  // on 256. y grows southwards, and latitudes beyond about 85.05 degrees fall outside the square.
  const double size = kTileSize * std::ldexp(1.0, z);
  const double radians = latitude * kPi / 180.0;
  return {(longitude + 180.0) / 360.0 * size, (1.0 - std::asinh(std::tan(radians)) / kPi) / 2.0 * size};
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

Surface newSurface(int width, int height) {
  // cairo reports failure through an error surface rather than a null pointer, so the status has
  // to be asked. The unique_ptr owns the surface before that, and the throw below does not leak
  // it.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cairo: no surface");
  return surface;
}

std::string pngOf(cairo_surface_t* surface) {
  std::string bytes;
  cairo_surface_flush(surface);
  // cairo may hand over the PNG in several pieces, so each is appended. The lambda captures
  // nothing, as it must convert to a C callback; the string arrives through `closure`.
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(surface, append, &bytes) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cairo: PNG encoding failed");
  }
  return bytes;
}

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Adds the polygon's rings to the path, in the pixels of `tile`.
void tracePolygon(cairo_t* cr, const GeoPolygon& polygon, TileAddress tile) {
  // Each ring becomes a closed subpath of one path. Under the even-odd rule that floorTilePng()
  // sets, a ring inside another cuts a hole.
  for (const auto& ring : polygon) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      auto [x, y] = worldPixel(ring[i].first, ring[i].second, tile.z);
      // Tile column 3 starts at world pixel 768, so a point at 800 is drawn at 32. Points off the
      // tile get coordinates outside 0 to 256, and cairo clips what they draw.
      x -= static_cast<double>(tile.x) * kTileSize;
      y -= static_cast<double>(tile.y) * kTileSize;
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_close_path(cr);
  }
}

void drawPolygons(cairo_t* cr, const std::vector<GeoPolygon>& polygons, TileAddress tile, Rgb fill,
                  Rgb line) {
  for (const auto& polygon : polygons) {
    tracePolygon(cr, polygon, tile);
    setColour(cr, fill);
    // Filling keeps the path for the outline; the stroke then clears it, so the next polygon
    // starts with an empty path.
    cairo_fill_preserve(cr);
    setColour(cr, line);
    cairo_stroke(cr);
  }
}

}  // namespace

std::vector<TileAddress> tilesCovering(const std::vector<const SampleFloorPlan*>& plans, int z) {
  // The bounds start inside out, so the first point sets all four. If there is no point, `west`
  // stays above `east` and the result is empty.
  double west = std::numeric_limits<double>::max(), north = west;
  double east = std::numeric_limits<double>::lowest(), south = east;
  for (const auto* plan : plans) {
    for (const auto& polygon : plan->outline) {
      // Only the first ring counts towards the bounds, and each outline polygon must have one.
      for (const auto& [longitude, latitude] : polygon.front()) {
        auto [x, y] = worldPixel(longitude, latitude, z);
        west = std::min(west, x), east = std::max(east, x);
        north = std::min(north, y), south = std::max(south, y);
      }
    }
  }
  std::vector<TileAddress> tiles;
  if (west > east) return tiles;
  // Both ends are included: pixels 300 to 520 give columns 1 and 2. The casts cut towards zero,
  // which rounds down for the positive pixels inside the world.
  for (int x = static_cast<int>(west / kTileSize); x <= static_cast<int>(east / kTileSize); ++x) {
    for (int y = static_cast<int>(north / kTileSize); y <= static_cast<int>(south / kTileSize); ++y) {
      tiles.push_back({z, x, y});
    }
  }
  return tiles;
}

std::string stockPicturePng(std::string_view name, int width, int height) {
  const std::uint64_t hash = platform::stableHash64(name);
  // Maps one byte of the hash to 0.25 to 0.75. The disc's complement, 1 minus the channel, stays
  // in the same range.
  auto channel = [hash](int shift) {
    return 0.25 + 0.5 * static_cast<double>((hash >> shift) & 0xff) / 255.0;
  };
  Surface surface = newSurface(width, height);
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  cairo_set_source_rgb(cr.get(), channel(0), channel(8), channel(16));
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 1.0 - channel(0), 1.0 - channel(8), 1.0 - channel(16));
  // The radius is a third of the shorter side, so the disc fits: 300 × 150 pixels give a radius of
  // 50.
  cairo_arc(cr.get(), width / 2.0, height / 2.0, std::min(width, height) / 3.0, 0, 2 * kPi);
  cairo_fill(cr.get());
  return pngOf(surface.get());
}

std::string floorTilePng(const std::vector<const SampleFloorPlan*>& plans, TileAddress tile, bool night,
                         int scale) {
  const Palette& palette = night ? kNight : kDay;
  Surface surface = newSurface(kTileSize * scale, kTileSize * scale);
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  // The drawing below stays in units of a 256-pixel tile whatever the scale; at scale 2 the
  // surface has 512 pixels a side and a 1.5 line is 3 pixels wide.
  cairo_scale(cr.get(), scale, scale);
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr.get(), 1.5);
  // The outlines of all plans are drawn before any room, or a later plan's floor could cover an
  // earlier plan's rooms.
  for (const auto* plan : plans)
    drawPolygons(cr.get(), plan->outline, tile, palette.floor, palette.floorLine);
  cairo_set_line_width(cr.get(), 0.75);
  for (const auto* plan : plans) drawPolygons(cr.get(), plan->rooms, tile, palette.room, palette.roomLine);
  return pngOf(surface.get());
}

}  // namespace corvella::testing
