// Text on pango: sizes on one line, bounding rectangles with word wrapping and a
// truncated last line, and drawing with colour, outline and alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/image_context.h"
#include "platform/graphics/text_measuring.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/test_environment.h"

namespace corvella::platform {
namespace {

using testing::blobCountOfColor;
using testing::boundingBoxOfColor;
using testing::colorNear;
using testing::pixelAtPoint;

// The fixture sets no foreground colour, so tests that leave it alone look for black ink.
const Color kBlack(0, 0, 0);
const Color kWhite(1, 1, 1);
const Color kRed(1, 0, 0);
// Expected at a pixel that the drawing leaves untouched, such as the inside of a hollow letter.
const Color kTransparent(0, 0, 0, 0);

// More than 300 points wide on one line at 12 points, so the widths of 90 and 100 used below force
// it to wrap.
constexpr char kLongLabel[] = "Auditorium of the faculty of applied mathematics and computer science";

// GoogleTest builds a new fixture for each test, so a test may change the attributes without
// affecting the next one.
class TextTest : public ::testing::Test {
 protected:
  TextTest() { attributes.font = Font::systemFont(12); }

  // The height of one line of the attributes' font.
  double lineHeight() const { return sizeOfText("Xg", attributes).height; }

  // Declared before the attributes, so it is constructed before them and before the constructor
  // body asks for the font, and is destroyed after them.
  testing::TestEnvironment env;
  TextAttributes attributes;
};

TEST_F(TextTest, SizeOnOneLineBreaksOnlyAtLineBreaks) {
  const Size word = sizeOfText("Library", attributes);
  EXPECT_GT(word.width, 30);
  EXPECT_LT(word.width, 60);
  // 12 * 1.164 is 13.97, so heights from 13.47 to 14.47 pass.
  EXPECT_NEAR(word.height, 12 * 1.164, 0.5) << "DejaVu Sans: ascent and descent of 1.164 em";

  const Size longLine = sizeOfText(kLongLabel, attributes);
  EXPECT_GT(longLine.width, 300) << "no width: no wrapping";
  // The same height as a single word proves that the label stayed on one line.
  EXPECT_DOUBLE_EQ(longLine.height, word.height);
  const Size twoLines = sizeOfText("Library\nCafé", attributes);
  EXPECT_DOUBLE_EQ(twoLines.width, word.width) << "the wider line";
  EXPECT_NEAR(twoLines.height, 2 * word.height, 0.01);

  // Empty text has no height either, not the height of an empty line.
  EXPECT_EQ(sizeOfText("", attributes), (Size{}));
  // 0xC3 opens a two-byte UTF-8 sequence that the text ends without completing.
  EXPECT_GT(sizeOfText("Caf\xC3", attributes).width, sizeOfText("Caf", attributes).width)
      << "a bad byte shows as a replacement character";
  // The length is given because a plain C string would end at the NUL and measure just "Caf".
  EXPECT_GT(sizeOfText(std::string_view("Caf\0e", 5), attributes).width, sizeOfText("Cafe", attributes).width)
      << "so does a NUL character, and the text goes on after it";
}

TEST_F(TextTest, BoundingRectangleWrapsWithinTheWidthAndTruncatesTheLastVisibleLine) {
  const double line = lineHeight();
  // The height of zero limits nothing here, because truncation is off.
  const Rect wrapped = boundingRectOfText(kLongLabel, {100, 0}, attributes);
  EXPECT_EQ(wrapped.origin, (Point{0, 0}));
  EXPECT_LE(wrapped.size.width, 100);
  EXPECT_GT(wrapped.size.width, 60) << "as wide as its widest line";
  // Rounding the quotient gives a whole number of lines; the check two lines down then proves that
  // the height is a multiple of the line height, with no extra spacing.
  const int lines = static_cast<int>(std::lround(wrapped.size.height / line));
  EXPECT_GE(lines, 4);
  EXPECT_NEAR(wrapped.size.height, lines * line, 0.01);

  // A height of two and a half lines keeps two; without truncation the height limits nothing.
  const Rect truncated = boundingRectOfText(kLongLabel, {100, 2.5 * line}, attributes, true);
  EXPECT_NEAR(truncated.size.height, 2 * line, 0.01);
  EXPECT_LE(truncated.size.width, 100);
  EXPECT_EQ(boundingRectOfText(kLongLabel, {100, 2.5 * line}, attributes), wrapped);
  // Less than a line keeps the first.
  EXPECT_NEAR(boundingRectOfText(kLongLabel, {100, 3}, attributes, true).size.height, line, 0.01);
  // An unlimited height, as marker labels measure (the largest double).
  EXPECT_EQ(boundingRectOfText(kLongLabel, {100, std::numeric_limits<double>::max()}, attributes, true),
            wrapped);

  // A word longer than the width breaks between its characters.
  const Rect word = boundingRectOfText("Donaudampfschifffahrtsgesellschaft", {60, 0}, attributes);
  // The text has no blank, so keeping to 60 points takes a break inside the word.
  EXPECT_LE(word.size.width, 60);
  EXPECT_GE(word.size.height, 2 * line - 0.01);

  // One line a paragraph, its end cut off.
  attributes.lineBreakMode = LineBreakMode::TruncatingTail;
  // The line break mode alone cuts the text to one line: truncation is not asked for and the
  // height is zero.
  const Rect tail = boundingRectOfText(kLongLabel, {100, 0}, attributes);
  EXPECT_LE(tail.size.width, 100);
  EXPECT_NEAR(tail.size.height, line, 0.01);
  EXPECT_EQ(boundingRectOfText("", {100, 0}, attributes), (Rect{}));
}

TEST_F(TextTest, DrawnTextStaysInItsMeasuredRectangleInItsColourAtEveryScale) {
  attributes.font = Font::systemFont(20);
  attributes.foregroundColor = kRed;
  // Measured once, in points, and used for both scales: the scale may change the pixels but not
  // the layout.
  const Rect rect = boundingRectOfText("Hall", {200, 0}, attributes);
  for (double scale : {1.0, 3.0}) {
    SCOPED_TRACE(scale);
    auto context = ImageContext::create({200, 60}, false, scale);
    context->drawText("Hall", {{30, 10}, rect.size}, attributes);
    const auto image = context->takeImage();
    const auto box = boundingBoxOfColor(*image, kRed, 60);
    ASSERT_TRUE(box);
    // The letters' ink lies inside the measured rectangle, filling most of its width.
    EXPECT_GE(box->minX / scale, 30);
    // maxX is the index of the last inked pixel, so one is added to get its right edge before
    // dividing into points: at scale 3 a maxX of 179 ends at 180 / 3 = 60 points.
    EXPECT_LE((box->maxX + 1) / scale, 30 + rect.size.width + 0.5);
    EXPECT_GT((box->maxX + 1 - box->minX) / scale, rect.size.width * 0.8);
    EXPECT_GE(box->minY / scale, 10);
    EXPECT_LE((box->maxY + 1) / scale, 10 + rect.size.height);
    // The last argument grows with the square of the scale, as areas in pixels do: 6 at scale 1
    // and 54 at scale 3.
    EXPECT_EQ(blobCountOfColor(*image, kRed, 100, static_cast<int>(6 * scale * scale)), 4) << "H, a, l, l";
  }
}

TEST_F(TextTest, CentredTextSitsInTheMiddleOfItsRectangle) {
  attributes.alignment = TextAlignment::Center;
  auto context = ImageContext::create({300, 40}, false, 2);
  context->drawText("Meeting room", {{100, 0}, {200, 40}}, attributes);
  const auto box = boundingBoxOfColor(*context->takeImage(), kBlack, 60);
  ASSERT_TRUE(box);
  // Half the sum of the two edges is the centre in pixels, and the second division by 2 undoes the
  // scale. The rectangle runs from 100 to 300, so its middle is at 200.
  EXPECT_NEAR((box->minX + box->maxX + 1) / 2.0 / 2, 200, 1.5);
}

TEST_F(TextTest, TruncatedDrawingKeepsToTheLinesThatFit) {
  const double line = lineHeight();
  // At 200 points the image is much higher than two and a half lines, so a third line would show
  // up as ink instead of falling off the edge.
  auto context = ImageContext::create({120, 200}, false, 1);
  context->drawText(kLongLabel, {{0, 0}, {100, 2.5 * line}}, attributes, true);
  auto box = boundingBoxOfColor(*context->takeImage(), kBlack, 100);
  ASSERT_TRUE(box);
  EXPECT_LT(box->maxY, 2 * line);
  EXPECT_LE(box->maxX, 100);

  // Drawn on the same context. Ink left from the first drawing could not satisfy the check below,
  // since it was just shown to end above two lines.
  context->drawText(kLongLabel, {{0, 0}, {100, 2.5 * line}}, attributes);
  box = boundingBoxOfColor(*context->takeImage(), kBlack, 100);
  EXPECT_GT(box->maxY, 3 * line) << "without truncation the lines go on below";
}

TEST_F(TextTest, OutlinesStrokeTheLettersHollowOrAsAHaloOverTheFill) {
  // A tall "I": its stem is about 13 points wide; an outline of 4 % is 4 points.
  attributes.font = Font::systemFont(100);
  // Called on the spot, while no stroke is set yet, so the centre comes from the plainly filled
  // letter. The font must be set first, and the text rectangle must match the one in the loop, or
  // the point would miss the stem.
  const auto stemCentre = [&] {
    auto context = ImageContext::create({80, 130}, false, 1);
    context->drawText("I", {{10, 0}, {60, 130}}, attributes);
    const auto box = boundingBoxOfColor(*context->takeImage(), kBlack, 60);
    return Point{(box->minX + box->maxX + 1) / 2.0, (box->minY + box->maxY + 1) / 2.0};
  }();

  // The sign of the width chooses the mode: positive strokes without filling, negative strokes and
  // fills, zero just fills.
  struct Case {
    double strokeWidth;
    Color centre;  // of the stem
    bool whiteEdge;
  } cases[] = {
      {0, kBlack, false},
      {4, kTransparent, true},  // stroked only: hollow, in the stroke colour
      {-4, kBlack, true},       // filled, with the white halo
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strokeWidth);
    attributes.strokeWidth = c.strokeWidth;
    attributes.strokeColor = kWhite;
    auto context = ImageContext::create({80, 130}, false, 1);
    context->drawText("I", {{10, 0}, {60, 130}}, attributes);
    const auto image = context->takeImage();
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, stemCentre), c.centre, 30));
    // Nothing else here draws in white, so white pixels can come from the outline alone.
    EXPECT_EQ(boundingBoxOfColor(*image, kWhite, 30).has_value(), c.whiteEdge);
  }
  // Without a stroke colour the outline takes the foreground colour.
  attributes.strokeWidth = 4;
  attributes.strokeColor.reset();
  auto context = ImageContext::create({80, 130}, false, 1);
  context->drawText("I", {{10, 0}, {60, 130}}, attributes);
  EXPECT_TRUE(boundingBoxOfColor(*context->takeImage(), kBlack, 30));
}

TEST_F(TextTest, ThreadsMeasureAndDrawAlikeAtTheSameTime) {
  const Rect expected = boundingRectOfText(kLongLabel, {90, 0}, attributes);
  auto reference = ImageContext::create({100, 200}, false, 2);
  reference->drawText(kLongLabel, {{0, 0}, {90, 200}}, attributes);
  const auto referenceBox = boundingBoxOfColor(*reference->takeImage(), kBlack, 60);

  std::vector<std::thread> threads;
  // One slot for each thread, sized before the first starts: no two threads write the same element
  // and the vector does not reallocate, so no lock is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it; the rest is shared by
    // reference and must outlive the threads.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        if (boundingRectOfText(kLongLabel, {90, 0}, attributes) != expected) ++failures[t];
        auto context = ImageContext::create({100, 200}, false, 2);
        context->drawText(kLongLabel, {{0, 0}, {90, 200}}, attributes);
        if (boundingBoxOfColor(*context->takeImage(), kBlack, 60) != referenceBox) ++failures[t];
      }
    });
  }
  // Joining comes before the counts are read and before the captured locals go out of scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace corvella::platform
