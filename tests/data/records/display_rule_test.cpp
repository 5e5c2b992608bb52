// Display rules and rulesets: the fields and defaults a JSON rule reads to, the zoom
// questions, labels, colours, icon sizes, change counting, copies and name lookups.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "Public/data/records/HXLocation.h"
#include "Public/data/records/display/HXLocationDisplayRuleset.h"

using namespace corvella;

using nlohmann::json;

namespace {

// Reads a rule from JSON text; malformed text throws in the parser. EXPECT is used because ASSERT
// cannot stand in a function that returns a value, so after a failure the caller still gets the
// null pointer.
std::shared_ptr<HXLocationDisplayRule> rule(const char* text) {
  auto r = HXLocationDisplayRule::fromJson(json::parse(text));
  EXPECT_TRUE(r) << text;
  return r;
}

// Reads an empty object to see the defaults, then one with nearly every block filled in. The
// didSet questions tell a default from a value that was given.
TEST(DisplayRuleJson, ReadsEveryKeyAndFillsTheDefaults) {
  auto empty = rule("{}");
  EXPECT_TRUE(empty->showIcon());  // no "iconVisible": icon shown
  EXPECT_FALSE(empty->showLabel());
  EXPECT_FALSE(empty->label());
  EXPECT_FALSE(empty->visible());
  EXPECT_FALSE(empty->zOn());
  EXPECT_FALSE(empty->clusteringId());
  // The largest unsigned 64-bit value, 2^64 - 1, stands for a width that was not given.
  EXPECT_EQ(empty->labelMaxWidth(), 18446744073709551615ull);
  EXPECT_EQ(empty->model2DZoomFrom(), 16.0);
  EXPECT_EQ(empty->model2DZoomTo(), 22.0);
  EXPECT_TRUE(empty->model2DVisible());
  // The model counts as visible by default, but the rule remembers that nobody said so. Below, an
  // explicit false reads as not visible and as set.
  EXPECT_FALSE(empty->didSetModel2DVisible());
  EXPECT_FALSE(empty->didSetShowPolygon());
  EXPECT_EQ(empty->imageScale(), 1.0);

  auto full = rule(R"({"zoomFrom": 17, "zoomTo": 21, "icon": "office", "label": "{{name}} [{{roomId}}]",
      "visible": true, "iconVisible": false, "labelMaxWidth": 120, "clusteringId": "rooms", "displayRank": 4,
      "polygon": {"visible": true, "zoomFrom": 19, "strokeWidth": 2, "strokeColor": "#3071d9",
                  "fillColor": "#3071D9", "fillOpacity": 0.5},
      "model2D": {"model": "https://m/plan.png", "visible": false, "widthMeters": 14, "bearing": 90},
      "imageSize": {"width": 24, "height": 24}})");
  EXPECT_EQ(full->zOn(), 17.0);
  EXPECT_EQ(full->zOff(), 21.0);
  EXPECT_EQ(full->iconPath(), "office");
  EXPECT_TRUE(full->showLabel());  // a template and no switch: shown
  EXPECT_FALSE(full->showIcon());
  EXPECT_EQ(full->labelMaxWidth(), 120u);
  EXPECT_EQ(full->clusteringId(), "rooms");
  EXPECT_EQ(full->displayRank(), 4);
  EXPECT_TRUE(full->showPolygon());
  EXPECT_TRUE(full->didSetShowPolygon());
  EXPECT_EQ(full->zOnPolygon(), 19.0);
  // The polygon block gives no "zoomTo", and the rule's own 21 is not taken over for it.
  EXPECT_FALSE(full->zOffPolygon());
  EXPECT_EQ(full->polygonStrokeWidth(), 2.0);
  ASSERT_TRUE(full->polygonStrokeColor());
  EXPECT_DOUBLE_EQ(full->polygonStrokeColor()->alpha, 204 / 255.0);  // default outline opacity 0.8
  EXPECT_DOUBLE_EQ(full->polygonStrokeColor()->red, 0x30 / 255.0);
  // The opacity becomes a whole byte by cutting, not rounding: 0.5 * 255 = 127.5 gives 127. The
  // outline's 0.8 * 255 is exactly 204.
  EXPECT_DOUBLE_EQ(full->polygonFillColor()->alpha, 127 / 255.0);
  EXPECT_FALSE(full->model2DVisible());
  EXPECT_TRUE(full->didSetModel2DVisible());
  EXPECT_EQ(full->model2DWidthMeters(), 14.0);
  EXPECT_EQ(full->model2DBearing(), 90.0);
  // A height that is not given reads as 0 rather than as no value.
  EXPECT_EQ(full->model2DHeightMeters(), 0.0);
  const auto size = full->iconSize();
  // Without an "imageScale" the factor is 1, so the icon has the size of the image.
  EXPECT_EQ(size.width, 24);
  EXPECT_EQ(size.height, 24);

  // A switch given in the JSON: a template given with it stands.
  EXPECT_EQ(rule(R"({"labelVisible": false, "label": "{{name}}"})")->label(), "{{name}}");
  // Switching the label on without a template brings in the default one, the location's name.
  EXPECT_EQ(rule(R"({"labelVisible": true})")->label(), "{{name}}");
  // Not an object: no rule.
  EXPECT_FALSE(HXLocationDisplayRule::fromJson(json::array()));
}

// Reads a rule, writes it out and reads the result again; both rules must then give the same
// answers.
TEST(DisplayRuleJson, WritesBackWhatItRead) {
  auto original =
      rule(R"({"zoomFrom": 17, "zoomTo": 21, "icon": "office", "label": "{{name}}", "visible": true,
      "labelVisible": false, "clusteringId": "rooms", "displayRank": 4, "labelMaxWidth": 80,
      "polygon": {"visible": true, "zoomFrom": 19, "strokeWidth": 2, "strokeColor": "#3071D9", "fillColor": "#FF8000"},
      "model2D": {"model": "https://m/plan.png", "widthMeters": 14}, "imageSize": {"width": 24, "height": 20}})");
  auto again = HXLocationDisplayRule::fromJson(original->toJson());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->zOn(), original->zOn());
  EXPECT_EQ(again->zOff(), original->zOff());
  EXPECT_EQ(again->iconPath(), original->iconPath());
  EXPECT_EQ(again->label(), original->label());
  // The label is switched off but has a template. Both must be written, since a template without a
  // switch reads as shown.
  EXPECT_EQ(again->showLabel(), original->showLabel());
  EXPECT_EQ(again->visible(), original->visible());
  EXPECT_EQ(again->clusteringId(), original->clusteringId());
  EXPECT_EQ(again->displayRank(), original->displayRank());
  EXPECT_EQ(again->labelMaxWidth(), original->labelMaxWidth());
  EXPECT_EQ(again->showPolygon(), original->showPolygon());
  EXPECT_EQ(again->zOnPolygon(), original->zOnPolygon());
  EXPECT_EQ(again->polygonStrokeWidth(), original->polygonStrokeWidth());
  ASSERT_TRUE(again->polygonFillColor());
  EXPECT_NEAR(again->polygonFillColor()->green, original->polygonFillColor()->green, 1e-9);
  // The opacity is cut to a whole byte on reading, so the alpha may move by one step of 1/255. The
  // green part has no such loss and is held to 1e-9.
  EXPECT_NEAR(again->polygonFillColor()->alpha, original->polygonFillColor()->alpha, 1.0 / 255);
  EXPECT_EQ(again->model2DModel(), original->model2DModel());
  EXPECT_EQ(again->model2DWidthMeters(), original->model2DWidthMeters());
  EXPECT_EQ(again->imageSize()->height(), 20.0);
}

// One row of the table below: a rule as JSON, a zoom level and whether the location is expected to
// show there.
struct ZoomCase {
  const char* rule;
  double zoom;
  bool shown;
};

class RuleZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(RuleZoom, DecidesWhetherTheLocationShows) {
  EXPECT_EQ(rule(GetParam().rule)->show(GetParam().zoom), GetParam().shown);
}

// A zoomFrom of 21 already shows at 20.8 but not at 20.6, while a zoomFrom of 20.8 is taken as it
// is and hides at 20.75. The upper bound is inclusive: 18.0 shows and 18.01 does not. A zoomTo of
// 0.5 sets no limit, as the zoom of 30 shows. With icon and label both off, a visible rule shows
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Show, RuleZoom,
    ::testing::Values(ZoomCase{R"({"visible": true, "zoomFrom": 21})", 20.8, true},
                      ZoomCase{R"({"visible": true, "zoomFrom": 21})", 20.6, false},
                      ZoomCase{R"({"visible": true, "zoomFrom": 20.8})", 20.75, false},
                      ZoomCase{R"({"visible": true, "zoomTo": 18})", 18.0, true},
                      ZoomCase{R"({"visible": true, "zoomTo": 18})", 18.01, false},
                      ZoomCase{R"({"visible": true, "zoomTo": 0.5})", 30, true},
                      ZoomCase{R"({"visible": true})", 30, true},
                      ZoomCase{R"({"visible": true, "iconVisible": false, "labelVisible": false})", 19,
                               false},
                      ZoomCase{R"({"visible": false})", 19, false}));

// Polygons follow their own switch, colours and zoom range. Without a range of their own they
// appear from about 20.7 up to and including 99.
TEST(RulePolygons, ShowOnlyWithAColourOrAStrokeAndTheirOwnZoomRange) {
  auto filled = rule(R"({"polygon": {"visible": true, "fillColor": "#FF0000"}})");
  EXPECT_FALSE(filled->shouldShowPolygonAtZoom(20.69));
  EXPECT_TRUE(filled->shouldShowPolygonAtZoom(20.71));  // the bound is 20.7 in single precision
  EXPECT_TRUE(filled->shouldShowPolygonAtZoom(99));
  EXPECT_FALSE(filled->shouldShowPolygonAtZoom(99.5));

  // A stroke colour with width 0 leaves nothing to draw, so the polygon stays hidden although it
  // is switched on and the zoom fits.
  auto thinStroke = rule(R"({"polygon": {"visible": true, "strokeColor": "#FF0000", "strokeWidth": 0}})");
  EXPECT_FALSE(thinStroke->shouldShowPolygonAtZoom(21));
  auto hidden = rule(R"({"polygon": {"visible": false, "fillColor": "#FF0000"}})");
  EXPECT_FALSE(hidden->shouldShowPolygonAtZoom(21));
  // A given range replaces the default one at both ends: 18 is enough here, and 20.5 is past the
  // end.
  auto early =
      rule(R"({"polygon": {"visible": true, "fillColor": "#FF0000", "zoomFrom": 18, "zoomTo": 20}})");
  EXPECT_TRUE(early->shouldShowPolygonAtZoom(18));
  EXPECT_FALSE(early->shouldShowPolygonAtZoom(20.5));

  // No "visible" is given, so the default of true applies. The empty rule below has the same
  // default and a range of 16 to 22 that takes in 18; it shows no model because it has none.
  auto model = rule(R"({"model2D": {"model": "https://m/p.png", "zoomFrom": 18}})");
  EXPECT_TRUE(model->shouldShow2DModelAtZoom(18));
  EXPECT_FALSE(model->shouldShow2DModelAtZoom(17.9f));
  EXPECT_FALSE(rule("{}")->shouldShow2DModelAtZoom(18));
}

// Checks the text a location gets from its rule, and then how the label switch changes the
// template itself.
TEST(RuleLabels, FillTheTemplateFromTheLocation) {
  HXLocation kitchen;
  kitchen.setName(std::string("Kitchen"));
  kitchen.setExternalId(std::nullopt);
  // A placeholder without a value becomes empty text and the characters around it stay, hence the
  // empty brackets.
  EXPECT_EQ(rule(R"({"label": "{{name}} [{{roomId}}]"})")->getLabelContent(kitchen), "Kitchen []");
  kitchen.setExternalId(std::string("K-1"));
  EXPECT_EQ(rule(R"({"label": "{{externalId}}: {{name}}"})")->getLabelContent(kitchen), "K-1: Kitchen");
  // An empty template does not give an empty label: the location's name is used.
  EXPECT_EQ(rule(R"({"label": ""})")->getLabelContent(kitchen), "Kitchen");

  auto r = rule("{}");
  r->setShowLabel(true);
  EXPECT_EQ(r->label(), "{{name}}");
  // Switching the label off replaces the template with "", so a template set earlier is lost.
  r->setShowLabel(false);
  EXPECT_EQ(r->label(), "");
}

// The second argument is the opacity to use, the third the one to fall back on. 0.8 * 255 = 204
// gives the byte CC.
TEST(RuleColours, AppendTheOpacityAsAnAlphaByte) {
  const auto outline = HXLocationDisplayRule::colorFromHex("#3071D9", 0.8, 0.5);
  ASSERT_TRUE(outline);
  EXPECT_DOUBLE_EQ(outline->red, 0x30 / 255.0);
  EXPECT_DOUBLE_EQ(outline->green, 0x71 / 255.0);
  EXPECT_DOUBLE_EQ(outline->blue, 0xD9 / 255.0);
  EXPECT_DOUBLE_EQ(outline->alpha, 0xCC / 255.0);
  // "x" is not a number, so the fallback of 0.5 applies: 127.5, cut to 127, which is 7F.
  EXPECT_DOUBLE_EQ(HXLocationDisplayRule::colorFromHex("#3071D9", "x", 0.5)->alpha, 0x7F / 255.0);
  // A colour that is not text gives no colour, whatever the opacity.
  EXPECT_FALSE(HXLocationDisplayRule::colorFromHex(12, 0.5, 0.5));
}

// The hex texts a rule accepts and the colours it makes of them, through a JSON highlight
// colour and through colorFromHex with opacity 0.5 (which appends the alpha byte "7F").
// Both go through the SDK's one hex-colour reader: the first character is skipped, the
// rest read as one hexadecimal number of at most 32 bits (more digits saturate), RRGGBBAA
// when the whole text is 9 characters long, else RRGGBB with alpha 1.
struct HexCase {
  // One text with the colour expected from each of the two ways in. `highlight` may be absent, but
  // the way with an opacity gives a colour for each text in the table.
  const char* text;
  std::optional<std::array<int, 4>> highlight;  // red, green, blue, alpha of 255; none: no colour
  std::array<int, 4> withOpacity;
};

HXRuleColor of255(const std::array<int, 4>& c) {
  return HXRuleColor{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

TEST(RuleColours, ReadTheHexFormsOfTheOneReader) {
  // Appending "7F" changes how a text is read. "#fff" becomes "#fff7F", the number 0FFF7F.
  // "3071D9" becomes "3071D97F", loses its 3 and keeps the low six digits 71D97F. "#" becomes
  // "#7F", a blue of 7F. An empty text becomes "7F", loses the 7 and leaves a blue of 0F.
  const HexCase cases[] = {
      {"#3071D9", {{0x30, 0x71, 0xD9, 255}}, {0x30, 0x71, 0xD9, 0x7F}},  // #RRGGBB
      {"#3071d9", {{0x30, 0x71, 0xD9, 255}}, {0x30, 0x71, 0xD9, 0x7F}},  // either case
      {"#FF000080", {{255, 0, 0, 0x80}}, {255, 255, 255, 255}},     // #RRGGBBAA; with the opacity, 10 digits
      {"#80FF0000", {{0x80, 0xFF, 0, 0}}, {255, 255, 255, 255}},    // no #AARRGGBB: read as RRGGBBAA
      {"#fff", {{0, 0x0F, 0xFF, 255}}, {0x0F, 0xFF, 0x7F, 255}},    // #RGB is not expanded
      {"3071D9", {{0, 0x71, 0xD9, 255}}, {0x71, 0xD9, 0x7F, 255}},  // the first character is skipped
      {"#12zz56", {{0, 0, 0x12, 255}}, {0, 0, 0, 0x12}},  // stops at a non-digit; "#12zz567F" is RRGGBBAA
      {"#1234567890", {{255, 255, 255, 255}}, {255, 255, 255, 255}},  // over 32 bits: saturates
      {"\xEF\xBC\x83"
       "3071D9",
       {{0x30, 0x71, 0xD9, 255}},
       {0x30, 0x71, 0xD9, 0x7F}},              // a full-width "#" is one character
      {"#", std::nullopt, {0, 0, 0x7F, 255}},  // nothing after the "#": no highlight colour
      {"", std::nullopt, {0, 0, 0x0F, 255}},
  };
  for (const auto& c : cases) {
    // Adds the text to each failure message, since the checks below do not name the row.
    SCOPED_TRACE(c.text);
    json object = json::object();
    // Building the object and dumping it leaves the quoting of the text to the JSON library.
    object["highlightOutlineColor"] = c.text;
    const auto highlight = rule(object.dump().c_str())->highlightOutlineColor();
    // For "#" and "" the rule must hold no colour at all, which differs from holding black.
    EXPECT_EQ(highlight, c.highlight ? std::optional(of255(*c.highlight)) : std::nullopt);
    // The 1.0 is the fallback and plays no part here, as 0.5 is a valid opacity.
    EXPECT_EQ(HXLocationDisplayRule::colorFromHex(c.text, 0.5, 1.0), of255(c.withOpacity));
  }
}

// The size from JSON is multiplied by the scale: 24 * 2 = 48. A size set directly is final, so the
// scale goes back to 1; had it stayed at 2, the width would be 60.
TEST(RuleIconSizes, ComeFromTheImageSizeAndResetTheScale) {
  auto r = rule(R"({"imageSize": {"width": 24, "height": 24}, "imageScale": 2})");
  EXPECT_EQ(r->iconSize().width, 48);
  r->setIconSize({30, 30});
  EXPECT_EQ(r->imageScale(), 1.0);
  EXPECT_EQ(r->iconSize().width, 30);
}

// Counts how often the rule reports a change, to be compared with the rule's own counter.
class CountingDelegate : public HXLocationDisplayRuleDelegate {
 public:
  int updates = 0;
  void displayRuleWasUpdated(HXLocationDisplayRule&) override { ++updates; }
};

// The rule's counter and the calls to its delegate must go together, both while changes are
// observed and while they are not.
TEST(RuleChanges, AreCountedAndToldWhileObserved) {
  auto r = std::make_shared<HXLocationDisplayRule>();
  // Held in a variable for the whole test, because the rule's delegate() hands out a weak pointer
  // and does not keep the object alive.
  auto delegate = std::make_shared<CountingDelegate>();
  r->setDelegate(delegate);
  r->setZOn(18.0);
  r->setZOn(18.0);                    // the same value counts as well
  r->setName(std::string("Office"));  // not counted itself, but it sets the clustering id
  r->setImageScale(2.0);              // not counted
  // Two from setZOn and one from the clustering id that setName sets; the image scale adds
  // nothing.
  EXPECT_EQ(r->changeCountForPropertiesAffectingLocationDisplay(), 3u);
  EXPECT_EQ(delegate->updates, 3);
  r->unobservePropertiesAffectingLocationDisplay();
  r->setVisible(true);
  // While unobserved, a change is neither counted nor told, and the counter keeps its value
  // instead of starting again.
  EXPECT_EQ(r->changeCountForPropertiesAffectingLocationDisplay(), 3u);
  r->observePropertiesAffectingLocationDisplay();
  r->setVisible(true);
  // The value was already true, but setting it counts again, and the change made in between is not
  // made up for.
  EXPECT_EQ(delegate->updates, 4);
}

// A copy takes over the fields, and a later change to it does not reach the original.
TEST(RuleCopies, AreIndependentAndCarryNoDelegateOrImageSize) {
  auto original =
      rule(R"({"zoomFrom": 18, "label": "{{name}}", "clusteringId": "c", "imageSize": {"width": 8},
                          "polygon": {"visible": true, "fillColor": "#00FF00"}})");
  original->setName(std::string("Office"));
  original->setDelegate(std::make_shared<CountingDelegate>());
  auto copy = original->copy();
  EXPECT_EQ(copy->zOn(), 18.0);
  EXPECT_EQ(copy->label(), "{{name}}");
  EXPECT_EQ(copy->name(), "Office");
  EXPECT_EQ(copy->clusteringId(), "c");
  EXPECT_EQ(copy->polygonFillColor(), original->polygonFillColor());
  // The JSON has no "model2D" block, so the switch was not given for the original; the copy
  // nevertheless counts it as set.
  EXPECT_TRUE(copy->didSetModel2DVisible());
  EXPECT_FALSE(copy->imageSize());
  EXPECT_FALSE(copy->delegate().lock());
  copy->setZOn(10.0);
  EXPECT_EQ(original->zOn(), 18.0);
}

// A rule with every field away from its initial value.
std::shared_ptr<HXLocationDisplayRule> ruleWithEveryField() {
  // Makes colours from whole bytes, which can pass through the hex text without loss.
  auto byte = [](int r, int g, int b, int a = 255) {
    return HXRuleColor{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
  };
  auto r = std::make_shared<HXLocationDisplayRule>();
  r->setName(std::string("Office"));
  r->setZOn(17.0);
  r->setZOff(21.0);
  r->setIconPath(std::string("office"));
  r->setShowLabel(false);
  // Must come after setShowLabel(false), which would otherwise replace the template with "".
  r->setLabel(std::string("{{name}}"));
  r->setHighlightOutlineColor(byte(0x10, 0x20, 0x30));
  r->setHighlightFillColor(byte(0x40, 0x50, 0x60));
  r->setHighlightStrokeWidth(3.0);
  r->setShowIcon(false);
  r->setShowOutline(true);
  r->setVisible(true);
  r->setLabelMaxWidth(90);
  // Must come after setName, which sets the clustering id as well.
  r->setClusteringId(std::string("c"));
  r->setDisplayRank(5);
  r->setShowPolygon(true);
  r->setZOnPolygon(18.0);
  r->setZOffPolygon(20.0);
  r->setPolygonStrokeWidth(2.0);
  r->setPolygonStrokeColor(byte(0x70, 0x80, 0x90, 0xCC));
  r->setPolygonFillColor(byte(0xA0, 0xB0, 0xC0, 0x7F));
  r->setModel2DBearing(45.0);
  r->setModel2DHeightMeters(3.0);
  r->setModel2DModel(std::string("https://m/p.png"));
  r->setModel2DVisible(false);
  r->setModel2DWidthMeters(4.0);
  r->setModel2DZoomFrom(17.0);
  r->setModel2DZoomTo(21.0);
  r->setImageSize(std::make_shared<HXSize>(8.0, 6.0));
  r->setImageScale(2.0);
  r->setCacheRenderedImage(true);
  return r;
}

// The fields a JSON rule carries, compared one by one.
void expectSameJsonFields(HXLocationDisplayRule& a, HXLocationDisplayRule& b) {
  // Two absent colours are equal, and an absent one differs from a present one. When both are
  // absent, `!x` ends the test before either is dereferenced. The tolerance of 1e-9 allows for
  // floating-point noise but is far below one byte step, about 0.004.
  auto sameColor = [](const std::optional<HXRuleColor>& x, const std::optional<HXRuleColor>& y) {
    return x.has_value() == y.has_value() &&
           (!x || (std::abs(x->red - y->red) < 1e-9 && std::abs(x->green - y->green) < 1e-9 &&
                   std::abs(x->blue - y->blue) < 1e-9 && std::abs(x->alpha - y->alpha) < 1e-9));
  };
  EXPECT_EQ(a.zOn(), b.zOn());
  EXPECT_EQ(a.zOff(), b.zOff());
  EXPECT_EQ(a.iconPath(), b.iconPath());
  EXPECT_EQ(a.showLabel(), b.showLabel());
  EXPECT_EQ(a.label(), b.label());
  EXPECT_TRUE(sameColor(a.highlightOutlineColor(), b.highlightOutlineColor()));
  EXPECT_TRUE(sameColor(a.highlightFillColor(), b.highlightFillColor()));
  EXPECT_EQ(a.highlightStrokeWidth(), b.highlightStrokeWidth());
  EXPECT_EQ(a.showIcon(), b.showIcon());
  EXPECT_EQ(a.showOutline(), b.showOutline());
  EXPECT_EQ(a.visible(), b.visible());
  EXPECT_EQ(a.labelMaxWidth(), b.labelMaxWidth());
  EXPECT_EQ(a.clusteringId(), b.clusteringId());
  EXPECT_EQ(a.displayRank(), b.displayRank());
  EXPECT_EQ(a.showPolygon(), b.showPolygon());
  EXPECT_EQ(a.zOnPolygon(), b.zOnPolygon());
  EXPECT_EQ(a.zOffPolygon(), b.zOffPolygon());
  EXPECT_EQ(a.polygonStrokeWidth(), b.polygonStrokeWidth());
  EXPECT_TRUE(sameColor(a.polygonStrokeColor(), b.polygonStrokeColor()));
  EXPECT_TRUE(sameColor(a.polygonFillColor(), b.polygonFillColor()));
  EXPECT_EQ(a.model2DBearing(), b.model2DBearing());
  EXPECT_EQ(a.model2DHeightMeters(), b.model2DHeightMeters());
  EXPECT_EQ(a.model2DModel(), b.model2DModel());
  EXPECT_EQ(a.model2DVisible(), b.model2DVisible());
  EXPECT_EQ(a.model2DWidthMeters(), b.model2DWidthMeters());
  EXPECT_EQ(a.model2DZoomFrom(), b.model2DZoomFrom());
  EXPECT_EQ(a.model2DZoomTo(), b.model2DZoomTo());
  EXPECT_EQ(a.imageScale(), b.imageScale());
}

// Goes through JSON with each field set, where the earlier round trip covers a selection. The
// image size and the cache switch survive this way, the name does not.
TEST(RuleFields, EveryJsonFieldSurvivesWritingAndReading) {
  auto original = ruleWithEveryField();
  auto again = HXLocationDisplayRule::fromJson(original->toJson());
  ASSERT_TRUE(again);
  expectSameJsonFields(*original, *again);
  ASSERT_TRUE(again->imageSize());
  EXPECT_EQ(again->imageSize()->width(), 8.0);
  EXPECT_TRUE(again->cacheRenderedImage());
  EXPECT_FALSE(again->name()) << "the name is no JSON field";
}

// The opposite of the JSON way: the name is carried over, the image size and the cache switch are
// not.
TEST(RuleFields, ACopyCarriesEveryFieldButTheImageSizeAndTheCacheSwitch) {
  auto original = ruleWithEveryField();
  original->setIconSize({30, 20});
  // Needed again because setIconSize has just put the scale back to 1, and the field comparison
  // should see a value other than the initial one.
  original->setImageScale(2.0);
  auto copy = original->copy();
  expectSameJsonFields(*original, *copy);
  EXPECT_EQ(copy->name(), "Office");
  // The directly set width of 30 stays 30 although the scale is 2 again: the scale applies to the
  // image size, not to an icon size set this way.
  EXPECT_EQ(copy->iconSize().width, 30);
  EXPECT_TRUE(copy->didSetShowPolygon());
  EXPECT_TRUE(copy->didSetModel2DVisible());
  // The original has an 8 by 6 image size and the cache switch on, so these two checks show that
  // the copy really drops them.
  EXPECT_FALSE(copy->imageSize());
  EXPECT_FALSE(copy->cacheRenderedImage());
}

// Two calls must return the same object, so a change made to it would be seen wherever the default
// rule is used.
TEST(TheDefaultRule, IsSharedAndNotVisibleItself) {
  const auto d = HXLocationDisplayRuleset::initDefaultDisplayRule();
  EXPECT_EQ(d, HXLocationDisplayRuleset::initDefaultDisplayRule());
  EXPECT_EQ(d->zOn(), 18.0);
  EXPECT_FALSE(d->zOff());
  EXPECT_FALSE(d->visible());
  EXPECT_FALSE(d->showPolygon());
  EXPECT_FALSE(d->didSetShowPolygon());
  // This rule states its upper polygon bound of 99, while a rule read from JSON without one has no
  // value there.
  EXPECT_EQ(d->zOffPolygon(), 99.0);
  // 51 is 0.2 * 255, a fill of one fifth opacity.
  EXPECT_DOUBLE_EQ(d->polygonFillColor()->alpha, 51 / 255.0);
  HXLocationDisplayRuleset ruleset;
  // A new ruleset starts out with the shared rule until it is given one of its own.
  EXPECT_EQ(ruleset.defaultDisplayRule(), d);
  auto own = std::make_shared<HXLocationDisplayRule>();
  ruleset.setDefaultDisplayRule(own);
  EXPECT_EQ(ruleset.defaultDisplayRule(), own);
}

// Adds two rules whose names differ only in case, to see which one a lookup finds and what
// removing it leaves behind.
TEST(Rulesets, FindRulesByNameInAnyCaseTheLaterOfTwoNamesakes) {
  HXLocationDisplayRuleset ruleset;
  auto named = [](const char* name, double zoom) {
    auto r = HXLocationDisplayRule::initWithNameAndIconURLAndZoomLevelOnAndShowLabel(
        std::string(name), std::string("https://i/x.png"), zoom, false);
    return r;
  };
  // The zoom levels differ so that the name list below can tell the namesakes apart: 18 and 16 lie
  // under 18.5, 20 lies above it.
  auto office = named("Office", 18), meeting = named("MeetingRoom", 20), meeting2 = named("meetingroom", 16);
  ruleset.addDisplayRule(office);
  ruleset.addDisplayRule(meeting);
  ruleset.addDisplayRule(meeting2);
  // A null rule is accepted and leaves no entry, as the count at the end confirms.
  ruleset.addDisplayRule(nullptr);
  EXPECT_EQ(ruleset.firstOccur(std::string("OFFICE")), office);
  EXPECT_EQ(ruleset.firstOccur(std::string("MeetingRoom")), meeting2);
  EXPECT_FALSE(ruleset.firstOccur(std::string("Lab")));
  // The names are tried in turn: "Lab" is unknown, so "office" answers, in any case of its
  // letters.
  EXPECT_EQ(ruleset.getRule({"Lab", "office"}), office);
  EXPECT_FALSE(ruleset.getRule({}));
  // The names come back as they were written, not in a common case.
  EXPECT_EQ(ruleset.getListOfNamesOnZoomLevel(18.5f), (std::vector<std::string>{"Office", "meetingroom"}));
  ruleset.removeDisplayRule(meeting2);
  // The earlier namesake had been kept all along and is found again once the later one is gone.
  EXPECT_EQ(ruleset.firstOccur(std::string("meetingroom")), meeting);
  // One entry for the office and one for the remaining meeting room.
  EXPECT_EQ(ruleset.displayRuleByName().size(), 2u);
}

}  // namespace
