// Draws the SDK's own images into its resource bundle (resources/Corvella.bundle/), each
// as <name>.png, <name>@2x.png and <name>@3x.png: the default location marker, the
// user-position marker, the on-map logo and the route images of the directions renderer
// (leg buttons, route origin, building exit and entry, parking and one per highway type).
// All are drawn here from simple shapes; run it again after changing a drawing:
//   corvella_sdk_images --out resources/Corvella.bundle
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_context.h"
#include "platform/runtime/install.h"
#include "platform/storage/paths.h"

namespace {

using namespace corvella::platform;

const Color kBlue = Color::fromHexString("#3071D9");
const Color kGreen = Color::fromHexString("#2E9E4F");
const Color kDark = Color::fromHexString("#37474F");
const Color kWhite(1, 1, 1);

struct Picture {
  std::string name;
  Size size;
  std::function<void(ImageContext&)> draw;
};

void disc(ImageContext& c, Point centre, double radius, const Color& color) {
  c.setFillColor(color);
  c.fillEllipse({{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}});
}

void polyline(ImageContext& c, std::vector<Point> points, double width, const Color& color) {
  DrawingPath path;
  path.addPolyline(points);
  c.saveState();
  c.setStrokeColor(color);
  c.setLineWidth(width);
  c.setLineCap(LineCap::Round);
  c.setLineJoin(LineJoin::Round);
  c.strokePath(path);
  c.restoreState();
}

void polygon(ImageContext& c, std::vector<Point> points, const Color& color) {
  DrawingPath path;
  path.addPolygon(points);
  c.setFillColor(color);
  c.fillPath(path);
}

// A 20 x 20 sign: a rounded square of `color` with a white symbol drawn by `symbol`.
Picture sign(std::string name, const Color& color, std::function<void(ImageContext&)> symbol) {
  return {std::move(name), {20, 20}, [color, symbol = std::move(symbol)](ImageContext& c) {
            c.setFillColor(color);
            c.fillRoundedRect({{0, 0}, {20, 20}}, 4);
            symbol(c);
          }};
}

// A 20 x 20 round button of `color` with a white symbol.
Picture button(std::string name, const Color& color, std::function<void(ImageContext&)> symbol) {
  return {std::move(name), {20, 20}, [color, symbol = std::move(symbol)](ImageContext& c) {
            disc(c, {10, 10}, 10, kWhite);
            disc(c, {10, 10}, 8.5, color);
            symbol(c);
          }};
}

void stairs(ImageContext& c) {
  polyline(c, {{4, 16}, {8, 16}, {8, 12}, {12, 12}, {12, 8}, {16, 8}, {16, 4}}, 2, kWhite);
}

std::vector<Picture> pictures() {
  std::vector<Picture> all;
  // The marker of locations without an icon of their own: a blue disc in a white ring.
  all.push_back({"cr_default_marker", {24, 24}, [](ImageContext& c) {
                   disc(c, {12, 12}, 11, kWhite);
                   disc(c, {12, 12}, 9, kBlue);
                   disc(c, {12, 12}, 3.5, kWhite);
                 }});
  // The user's position: a blue dot in a white ring with a soft shadow.
  all.push_back({"Mylocation", {24, 24}, [](ImageContext& c) {
                   c.beginTransparencyLayer({{0, 0}, {24, 24}}, Shadow{{0, 1}, 2, Color(0, 0, 0, 0.3)});
                   disc(c, {12, 12}, 9, kWhite);
                   c.endTransparencyLayer();
                   disc(c, {12, 12}, 6.5, kBlue);
                 }});
  // The on-map logo: a hexagon mark and the maker's name.
  all.push_back({"halvex-on-map-logo", {90, 32}, [](ImageContext& c) {
                   std::vector<Point> hexagon;
                   for (int i = 0; i < 6; ++i) {
                     const double angle = M_PI / 3 * i + M_PI / 6;
                     hexagon.push_back({14 + 10 * std::cos(angle), 16 + 10 * std::sin(angle)});
                   }
                   polygon(c, hexagon, kBlue);
                   polyline(c, {{10.5, 11}, {10.5, 21}}, 2, kWhite);
                   polyline(c, {{17.5, 11}, {17.5, 21}}, 2, kWhite);
                   polyline(c, {{10.5, 16}, {17.5, 16}}, 2, kWhite);
                   TextAttributes text;
                   text.font = Font::boldSystemFont(15);
                   text.foregroundColor = kDark;
                   text.strokeWidth = -3;
                   text.strokeColor = kWhite;
                   c.drawText("halvex", {{28, 6}, {62, 22}}, text);
                 }});
  // Leg buttons of the directions renderer.
  all.push_back(button("next", kBlue, [](ImageContext& c) {
    polyline(c, {{8, 5.5}, {12.5, 10}, {8, 14.5}}, 2, kWhite);
  }));
  all.push_back(button("previous", kBlue, [](ImageContext& c) {
    polyline(c, {{12, 5.5}, {7.5, 10}, {12, 14.5}}, 2, kWhite);
  }));
  all.push_back(button("origin", kGreen, [](ImageContext& c) { disc(c, {10, 10}, 3.5, kWhite); }));
  // Leaving and entering a building: a door and an arrow out of it or into it.
  all.push_back(sign("exit", kDark, [](ImageContext& c) {
    polyline(c, {{9, 4}, {4, 4}, {4, 16}, {9, 16}}, 1.6, kWhite);
    polyline(c, {{8, 10}, {16, 10}}, 1.8, kWhite);
    polyline(c, {{13, 7}, {16, 10}, {13, 13}}, 1.8, kWhite);
  }));
  all.push_back(sign("enter", kDark, [](ImageContext& c) {
    polyline(c, {{11, 4}, {16, 4}, {16, 16}, {11, 16}}, 1.6, kWhite);
    polyline(c, {{4, 10}, {12, 10}}, 1.8, kWhite);
    polyline(c, {{9, 7}, {12, 10}, {9, 13}}, 1.8, kWhite);
  }));
  all.push_back(sign("parking", kBlue, [](ImageContext& c) {
    polyline(c, {{7, 16}, {7, 4}, {11.5, 4}}, 2, kWhite);
    polyline(c, {{7, 11}, {11.5, 11}}, 2, kWhite);
    DrawingPath bowl;
    for (int i = 0; i <= 12; ++i) {
      const double angle = -M_PI / 2 + M_PI * i / 12;
      const Point p{11.5 + 3.5 * std::cos(angle), 7.5 + 3.5 * std::sin(angle)};
      if (i == 0)
        bowl.moveTo(p);
      else
        bowl.lineTo(p);
    }
    c.setStrokeColor(kWhite);
    c.setLineWidth(2);
    c.strokePath(bowl);
  }));
  // The highway types that move between floors.
  all.push_back(sign("stairs", kDark, stairs));
  all.push_back(sign("steps", kDark, stairs));
  all.push_back(sign("ladder", kDark, [](ImageContext& c) {
    polyline(c, {{7, 3}, {7, 17}}, 1.6, kWhite);
    polyline(c, {{13, 3}, {13, 17}}, 1.6, kWhite);
    for (double y : {6.0, 10.0, 14.0}) polyline(c, {{7, y}, {13, y}}, 1.4, kWhite);
  }));
  all.push_back(sign("elevator", kDark, [](ImageContext& c) {
    polygon(c, {{10, 3}, {14.5, 8}, {5.5, 8}}, kWhite);
    polygon(c, {{10, 17}, {14.5, 12}, {5.5, 12}}, kWhite);
  }));
  all.push_back(sign("escalator", kDark, [](ImageContext& c) {
    polyline(c, {{3.5, 15}, {7, 15}, {13, 7}, {16.5, 7}}, 2.2, kWhite);
    disc(c, {11, 4.5}, 1.5, kWhite);
  }));
  all.push_back(sign("ramp", kDark, [](ImageContext& c) {
    polygon(c, {{3.5, 16}, {16.5, 16}, {16.5, 6}}, kWhite);
  }));
  const auto wheelchair = [](ImageContext& c) {
    disc(c, {8, 4.5}, 1.6, kWhite);
    polyline(c, {{8, 7.5}, {8, 12}, {13, 12}, {14.5, 16}}, 1.6, kWhite);
    DrawingPath wheel;
    for (int i = 0; i <= 16; ++i) {
      const double angle = -M_PI / 4 + 1.5 * M_PI * i / 16;
      const Point p{9 + 4.5 * std::cos(angle), 12.5 + 4.5 * std::sin(angle)};
      if (i == 0)
        wheel.moveTo(p);
      else
        wheel.lineTo(p);
    }
    c.setStrokeColor(kWhite);
    c.setLineWidth(1.4);
    c.strokePath(wheel);
  };
  all.push_back(sign("wheelchairlift", kBlue, [wheelchair](ImageContext& c) {
    wheelchair(c);
    polygon(c, {{16, 3}, {18, 6}, {14, 6}}, kWhite);
  }));
  all.push_back(sign("wheelchairramp", kBlue, wheelchair));
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--out") != 0) {
    std::fprintf(stderr, "usage: %s --out <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  install();
  int failures = 0;
  for (const auto& picture : pictures()) {
    for (int scale = 1; scale <= 3; ++scale) {
      auto context = ImageContext::create(picture.size, false, scale);
      picture.draw(*context);
      const auto png = encodePng(*context->finishImage());
      const std::string suffix = scale == 1 ? "" : "@" + std::to_string(scale) + "x";
      std::ofstream file(out / (picture.name + suffix + ".png"), std::ios::binary);
      if (!png || !(file << *png)) ++failures;
    }
  }
  shutdown();
  return failures == 0 ? 0 : 1;
}
