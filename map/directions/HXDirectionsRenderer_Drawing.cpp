// Drawing one leg or step: the floor it is on, its path, the line and the wide stroke,
// and the next and previous markers with their images and texts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "Public/data/entry/HXCorvellaBundle.h"
#include "Public/data/geometry/HXGeometryHelper.h"
#include "Public/data/providers/HXVenueProvider.h"
#include "Public/routing/HXTravelMode.h"
#include "map/directions/HXDirectionsRenderer.h"
#include "map/markers/HXImageRenderer.h"
#include "platform/foundation/text.h"
#include "platform/mapkit/encoded_path.h"
#include "platform/mapkit/sphere_geometry.h"
#include "platform/storage/bundle.h"

namespace corvella {

namespace {

using platform::LocationCoordinate;
using platform::MapPath;

// The stroke lies one level below the line, so the line covers its middle. The leg markers use the
// stroke's level too.
constexpr std::int32_t kStrokeZIndex = 1500020;
constexpr std::int32_t kLineZIndex = 1500021;
constexpr float kLineWidth = 4.0F;
// Twice the line's width, which leaves 2 points of the background colour showing on either side of
// the line.
constexpr float kStrokeWidth = 8.0F;
// Paths shorter than this get their corners rounded.
constexpr double kSmoothingLength = 500;
// Closer than this in latitude and in longitude, a coordinate repeats the last one.
constexpr float kDuplicateDegrees = 1e-6F;
// A new coordinate this close, or turning less than this, replaces the last one.
constexpr double kMergeDistance = 0.1;
// In degrees, compared with the change of heading at the last coordinate.
constexpr double kMergeTurn = 3.0;
// A corner with a neighbouring segment this short stays sharp.
constexpr double kSharpCornerLength = 0.1;
// The same rounding on the screen: corners with a segment this short stay sharp, curves
// start this far from the corner.
constexpr double kSharpCornerPoints = 2.0;
constexpr double kCornerCurvePoints = 10.0;
// Anchors are fractions of the icon's size. This one puts the coordinate near the left edge at
// half height, so that a wide icon's text runs off to the right of it.
constexpr platform::MapPoint kWideAnchor{0.1, 0.5};
constexpr platform::MapPoint kCentredAnchor{0.5, 0.5};
constexpr char kArrow[] = "→";

// Without a main bundle the key itself is returned, so callers can join the result into a label
// without a check.
std::string localized(std::string_view key) {
  const auto bundle = platform::Bundle::main();
  return bundle ? bundle->localizedString(key) : std::string(key);
}

// The way types whose own image and "<from> → <to>" text mark a change of floor.
bool isFloorChangingHighway(const std::string& highway) {
  // The names must be in lower case, because the way type is lowered before the comparison. The
  // whole name has to match: "Stairs" does, a longer word that contains it does not.
  static constexpr std::array<std::string_view, 4> kNamed = {"stairs", "steps", "elevator", "escalator"};
  const std::string lower = platform::lowerAscii(highway);
  return std::find(kNamed.begin(), kNamed.end(), lower) != kNamed.end();
}

// The step's own geometry wins, and the encoded polyline is read only when there is none. Missing
// entries and a polyline that fails to decode add nothing. Each coordinate goes through
// addCoordinateToPath(), which also drops the point that two steps share where they meet.
void addStepCoordinates(const HXRouteStep& step, MapPath& path) {
  if (!step.geometry().empty()) {
    for (const auto& coordinate : step.geometry())
      if (coordinate) HXDirectionsRenderer::addCoordinateToPath({coordinate->lat(), coordinate->lng()}, path);
  } else if (step.polyline()) {
    if (const auto decoded = platform::pathFromEncodedPath(step.polyline()->points()))
      for (const auto& coordinate : decoded->coordinates())
        HXDirectionsRenderer::addCoordinateToPath(coordinate, path);
  }
}

// Rounds every inner corner of `points` with a short quadratic curve, on the ground or on
// the screen: a corner next to a segment of `sharp` or less stays sharp; otherwise the curve
// runs from `reach` before the corner to `reach` after it (at most half of either segment),
// through the curve's points at `ts`. The first and last points stay.
template <class Point, class Measure, class Towards, class Curve>
std::vector<Point> roundCorners(const std::vector<Point>& points, double sharp, double reach,
                                const std::array<double, 3>& ts, Measure distance, Towards towards,
                                Curve curve) {
  // front() and back() below need at least one point.
  if (points.empty()) return {};
  std::vector<Point> smooth{points.front()};
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    // The previous point is the last one written, which after a rounded corner is the end of that
    // curve and not the original corner. Neighbouring curves therefore cannot overlap: after a
    // reach of 1, a segment of 5 has 4 left for the next corner.
    const Point corner = points[i], previous = smooth.back(), next = points[i + 1];
    const double in = distance(previous, corner), out = distance(corner, next);
    if (in <= sharp || out <= sharp) {
      smooth.push_back(corner);
      continue;
    }
    // The reach is turned into a fraction of the segment. With a reach of 1, a segment of 10 gives
    // 0.1; one of 1.2 would give 0.83 and is capped at 0.5, so the curve starts 0.6 from the
    // corner. The check above has ruled out lengths of 0, so the division holds.
    const Point start = towards(corner, previous, std::min(reach / in, 0.5));
    const Point end = towards(corner, next, std::min(reach / out, 0.5));
    smooth.push_back(start);
    for (const double t : ts) smooth.push_back(curve(start, corner, end, t));
    smooth.push_back(end);
  }
  smooth.push_back(points.back());
  return smooth;
}

}  // namespace

// ---- the path -----------------------------------------------------------------------------

const MapPath& HXDirectionsRenderer::gmsPath() {
  // Once built, the path is returned as it is, even when empty. Whatever changes the leg or step
  // has to clear gmsPath_ first, or the old path is drawn again.
  if (gmsPath_) return *gmsPath_;
  MapPath path;
  // A current step takes precedence; the whole leg is used only without one. The leg's steps all
  // go into one path, so duplicates and slight bends are also merged across the joins between
  // steps.
  if (const auto step = currentStep()) {
    addStepCoordinates(*step, path);
  } else if (const auto leg = currentLeg()) {
    for (const auto& legStep : leg->steps())
      if (legStep) addStepCoordinates(*legStep, path);
  }
  gmsPath_ = std::move(path);
  return *gmsPath_;
}

// Thins the path while it is being built, so the result depends on the order of the calls. A
// repeated coordinate is dropped, and one that hardly moves or turns takes the place of the last.
// The duplicate test comes first because a heading between two equal points means nothing.
void HXDirectionsRenderer::addCoordinateToPath(const LocationCoordinate& coordinate, MapPath& path) {
  const std::size_t count = path.count();
  if (count > 0) {
    const auto& last = path.coordinateAtIndex(count - 1);
    if (std::abs(coordinate.latitude - last.latitude) < kDuplicateDegrees &&
        std::abs(coordinate.longitude - last.longitude) < kDuplicateDegrees)
      return;
  }
  // From three coordinates on, the last one may be replaced; the first two therefore stay, and the
  // path keeps its start. With a heading of 90 degrees into the last point and 91.5 out of it, the
  // turn of 1.5 is below 3, so the last point goes and the segment is drawn straight to the new
  // one.
  if (count >= 3) {
    const auto& last = path.coordinateAtIndex(count - 1);
    const double before = platform::geometryHeading(path.coordinateAtIndex(count - 2), last);
    const double after = platform::geometryHeading(last, coordinate);
    if (platform::geometryDistance(last, coordinate) < kMergeDistance ||
        std::abs(after - before) < kMergeTurn)
      path.removeLastCoordinate();
  }
  path.addCoordinate(coordinate);
}

// Works on the ground, so the result does not depend on the camera. Each rounded corner turns into
// five points: the curve's start, three points along it and its end.
MapPath HXDirectionsRenderer::smoothenPathWithCoordinates(const MapPath& path) {
  // The curve starts and ends 1 m from the corner, at most half way along a segment.
  const auto smooth = roundCorners(
      path.coordinates(), kSharpCornerLength, 1.0, {0.25, 0.5, 0.75}, platform::geometryDistance,
      platform::geometryInterpolate, [](const auto& start, const auto& corner, const auto& end, double t) {
        return HXGeometryHelper::coordinateInQuadCurve(start, corner, end, static_cast<float>(t));
      });
  MapPath result;
  for (const auto& coordinate : smooth) result.addCoordinate(coordinate);
  return result;
}

// The curves are sized for the camera at the time of the call: the same 10 points on the screen
// cover more ground when zoomed out. Until the map has a size there is no projection to work with,
// and the path comes back unchanged.
MapPath HXDirectionsRenderer::smoothenPathWithScreenPoints(const MapPath& path) const {
  if (!map_ || !map_->projection().hasSize()) return path;
  const auto projection = map_->projection();
  std::vector<platform::Point> points;
  points.reserve(path.count());
  for (const auto& coordinate : path.coordinates())
    points.push_back(projection.pointForCoordinate(coordinate));
  const auto smooth = roundCorners(
      points, kSharpCornerPoints, kCornerCurvePoints, {0.3, 0.6, 0.9},
      [](const platform::Point& a, const platform::Point& b) { return std::hypot(b.x - a.x, b.y - a.y); },
      [](const platform::Point& from, const platform::Point& to, double fraction) {
        return platform::Point{from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
      },
      [](const platform::Point& start, const platform::Point& corner, const platform::Point& end, double t) {
        // Weights of the quadratic Bézier curve, which add up to 1. At t = 0.3 they are 0.49, 0.42
        // and 0.09, so the point still lies close to the start.
        const double a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
        return platform::Point{a * start.x + b * corner.x + c * end.x,
                               a * start.y + b * corner.y + c * end.y};
      });
  MapPath result;
  for (const auto& point : smooth) result.addCoordinate(projection.coordinateForPoint(point));
  return result;
}

// ---- drawing ------------------------------------------------------------------------------

void HXDirectionsRenderer::renderLeg() {
  // The leg is read without a check, so a current leg must exist before this is called. Missing
  // addresses become empty text.
  const auto leg = currentLeg();
  render(localized("Path from") + " " + leg->start_address().value_or("") + " " + localized("to") + " " +
             leg->end_address().value_or(""),
         true);
}

// Needs a current step for the same reason: the instructions are read from it directly.
void HXDirectionsRenderer::renderStep() { render(currentStep()->html_instructions().value_or(""), false); }

void HXDirectionsRenderer::render(const std::string& accessibilityLabel, bool wholeLeg) {
  // Both markers leave the map first, because the label updates below put back only those that
  // have something to show. Otherwise a marker from the previous draw could stay at its old place.
  if (nextRouteLegMarker_) nextRouteLegMarker_->setMap(nullptr);
  if (previousRouteLegMarker_) previousRouteLegMarker_->setMap(nullptr);
  reportFloor();
  // Has to be set before setupPolylines(), which hands it to both lines.
  gmsPathAccessibilityLabel_ = accessibilityLabel;
  setupPolylines(gmsPath());
  if (wholeLeg)
    updateLabelsForLeg();
  else
    updateLabelsForStep();
  if (fitBounds_) fitBoundsToPath(gmsPath());
}

// A point for which the provider has no data counts as outdoors.
bool HXDirectionsRenderer::isInBuilding(const HXPoint& point) const {
  const auto data = HXVenueProvider::getDataFromPoint(point);
  return data && data->building;
}

// Picks the step whose end gives the floor to report. Normally that is the current step, or the
// first one when a whole leg is drawn; where the path goes from outdoors into a building, it is
// the step after, so that the indoor floor is already shown.
std::shared_ptr<HXRouteStep> HXDirectionsRenderer::getStepThatDeterminesFloor() const {
  const auto leg = currentLeg();
  if (!leg || leg->steps().empty()) return nullptr;
  const auto& steps = leg->steps();
  const auto& legs = route_->legs();
  const auto legIndex = static_cast<std::size_t>(routeLegIndex_);
  const auto nextLeg = legIndex + 1 < legs.size() ? legs[legIndex + 1] : nullptr;
  const auto nextLegFirst = nextLeg && !nextLeg->steps().empty() ? nextLeg->steps().front() : nullptr;
  const auto& first = steps.front();
  if (routeStepIndex_ < 0 && nextLeg) {
    // A leg that begins outdoors and leads into a building is on the floor ahead.
    if (first && nextLegFirst && !isInBuilding(first->getEndPoint()) &&
        isInBuilding(nextLegFirst->getEndPoint()))
      return nextLegFirst;
    return first;
  }
  // Reached with a negative index when the last leg is drawn whole, since there is no next leg to
  // look at. An index past the end also falls back to the first step.
  if (routeStepIndex_ < 0 || static_cast<std::uint64_t>(routeStepIndex_) >= steps.size()) return first;
  const auto stepIndex = static_cast<std::size_t>(routeStepIndex_);
  const auto& step = steps[stepIndex];
  // After the last step of a leg comes the first step of the next leg, so an entrance that falls
  // between two legs is noticed too.
  const auto following = stepIndex + 1 < steps.size() ? steps[stepIndex + 1] : nextLegFirst;
  if (!step || !following) return step;
  // The current step is judged by its start and the following one by its end. If a step sets out
  // from the street and the next one ends indoors, the next one decides.
  return !isInBuilding(step->getStartPoint()) && isInBuilding(following->getEndPoint()) ? following : step;
}

// The delegate hears of a floor only when it differs from the last one reported. A step without an
// end location leaves the last floor standing.
void HXDirectionsRenderer::reportFloor() {
  const auto step = getStepThatDeterminesFloor();
  if (!step || !step->end_location()) return;
  const std::int32_t floor = step->end_location()->zLevel();
  if (floor == latestFloor_) return;
  // Stored before the delegate is called, so a redraw started from the callback does not report
  // the same floor again.
  latestFloor_ = floor;
  if (const auto listener = delegate()) listener->floorDidChange(floor);
}

// Only the drawn lines get the rounded corners; the camera and the markers go on using gmsPath().
// A path of 300 m is rounded, one of 500 m or more is drawn as it is.
void HXDirectionsRenderer::setupPolylines(const MapPath& path) {
  const MapPath drawn =
      platform::geometryLength(path) < kSmoothingLength ? smoothenPathWithCoordinates(path) : path;
  const auto style = [&](std::shared_ptr<platform::Polyline>& line, const platform::Color& color, float width,
                         std::int32_t zIndex) {
    // The line objects are kept between draws, and everything else is set again each time, so
    // nothing of the previous path or animation remains.
    if (!line) line = platform::Polyline::create();
    line->setPath(drawn);
    line->setAccessibilityLabel(gmsPathAccessibilityLabel_);
    line->setAccessibilityTraits(platform::AccessibilityTraits::StaticText);
    line->setStrokeColor(color);
    line->setStrokeWidth(width);
    line->setGeodesic(true);
    // Clears the spans that the animation put on the line, so that the stroke colour set above
    // shows along its whole length.
    line->setSpans({});
    line->setZIndex(zIndex);
    line->setMap(map_);
  };
  style(polyline_, solidColor_, kLineWidth, kLineZIndex);
  style(polylineStroke_, backgroundColor_, kStrokeWidth, kStrokeZIndex);
}

// ---- the leg markers ----------------------------------------------------------------------

void HXDirectionsRenderer::showMarker(std::shared_ptr<platform::Marker>& marker, platform::Button& button,
                                      const std::shared_ptr<platform::Image>& image, bool atEnd,
                                      platform::MapPoint anchor) {
  // The anchor passed in applies only when the marker is created. adjustAnchorForRouteLegMarkers()
  // sets it again once the icon is known.
  if (!marker) {
    marker = platform::Marker::create();
    marker->setZIndex(kStrokeZIndex);
    marker->setGroundAnchor(anchor);
  }
  button.setImage(image, platform::ControlState::Normal);
  // The icon is a picture of the button at this moment, so title and image must be set before; a
  // later change to the button does not reach the marker.
  marker->setIcon(HXImageRenderer::imageWithView(&button));
  // An empty path leaves the marker nowhere to stand.
  const auto& path = gmsPath();
  if (path.count() == 0) return;
  marker->setPosition(path.coordinateAtIndex(atEnd ? path.count() - 1 : 0));
  marker->setMap(map_);
}

// Builds the marker at the leg's end from what comes after it, then lets the nearby label, the
// action point images and the nearby icon override that. The marker at the start shows how the leg
// begins.
void HXDirectionsRenderer::updateLabelsForLeg() {
  const auto leg = currentLeg();
  if (!leg) return;
  const auto& legs = route_->legs();
  const auto legIndex = static_cast<std::size_t>(routeLegIndex_);
  const auto nextLeg = legIndex + 1 < legs.size() ? legs[legIndex + 1] : nullptr;

  std::shared_ptr<platform::Image> image;
  std::optional<std::string> text;
  // On the last leg, image and text stay empty here, so its end gets a marker only from a nearby
  // label, a nearby icon or an action point image.
  if (nextLeg) {
    const auto last = leg->steps().empty() ? nullptr : leg->steps().back();
    const auto nextFirst = nextLeg->steps().empty() ? nullptr : nextLeg->steps().front();
    const auto from = last ? last->routeContext() : std::nullopt;
    const auto to = nextFirst ? nextFirst->routeContext() : std::nullopt;
    const auto highway = nextFirst ? nextFirst->highway() : std::nullopt;
    const auto modeOf = [](const std::shared_ptr<HXRouteStep>& step) {
      return step ? as_HXTravelMode(step->travel_mode()) : HXTravelModeNone;
    };
    // The first matching case wins, so going in or out of a building takes precedence over parking
    // and over a change of floor. A missing context equals neither name and falls through to the
    // later cases.
    if (to == "OutsideOnVenue" && from == "InsideBuilding") {
      image = bundleImageNamed("exit");
      text = localized("Exit");
    } else if (to == "InsideBuilding" && from == "OutsideOnVenue") {
      image = bundleImageNamed("enter");
      text = localized("Enter");
    } else if (modeOf(last) == HXTravelModeDriving && modeOf(nextFirst) != HXTravelModeDriving) {
      // Also chosen when the next leg has no first step, because its mode then counts as none,
      // which is not driving.
      image = bundleImageNamed("parking");
      text = localized("Park");
    } else if (highway && isFloorChangingHighway(*highway)) {
      image = bundleImageNamed(*highway);
      // Gives, for example, "Lobby → Level 2". The arrow is replaced by a word for the
      // accessibility label below.
      text = leg->end_address().value_or("") + " " + kArrow + " " + nextLeg->end_address().value_or("");
    } else {
      image = bundleImageNamed("next");
      text = localized("Next");
    }
  }
  if (nearbyEndLabel_) text = nearbyEndLabel_;
  // The end of leg i is the start of leg i + 1: for leg 1 the image is entry 2. A list with one
  // entry more than there are legs therefore also covers the final destination. A nearby icon is
  // used only when there is no such entry.
  if (actionPointImages_ && legIndex + 1 < actionPointImages_->size())
    image = (*actionPointImages_)[legIndex + 1];
  else if (nearbyEndIcon_)
    image = nearbyEndIcon_;
  if ((image || text) && nextRouteLegButton_) {
    // The title goes in before showMarker() draws the button. Without a text it is emptied, so
    // that the title of an earlier leg does not show beside the new image.
    nextRouteLegButton_->setTitle(text.value_or(""), platform::ControlState::Normal);
    showMarker(nextRouteLegMarker_, *nextRouteLegButton_, image, true, kWideAnchor);
    nextRouteLegMarker_->setAccessibilityLabel(
        accessibilityLabelForButtonText(nextRouteLegButton_->currentTitle().value_or("")));
  }

  if (previousRouteLegButton_) {
    const auto firstHighway =
        leg->steps().empty() || !leg->steps().front() ? std::nullopt : leg->steps().front()->highway();
    std::shared_ptr<platform::Image> start = firstHighway ? bundleImageNamed(*firstHighway) : nullptr;
    // Entry i is the start of leg i: the list must hold that entry, whatever follows it.
    if (actionPointImages_ && legIndex < actionPointImages_->size())
      start = (*actionPointImages_)[legIndex];
    else if (nearbyStartIcon_)
      start = nearbyStartIcon_;
    // Last resort, when there is neither an override nor a way type, or when the bundle has no
    // image for the way type.
    if (!start) start = bundleImageNamed("previous");
    showMarker(previousRouteLegMarker_, *previousRouteLegButton_, start, false, kCentredAnchor);
    previousRouteLegMarker_->setAccessibilityLabel(
        accessibilityLabelForButtonText(previousRouteLegButton_->currentTitle().value_or("")));
  }
  adjustAnchorForRouteLegMarkers();
}

// Differs from the leg version in that the end marker needs an image: a nearby label alone does
// not bring it up. Between steps it says "Next", or shows the nearby label if there is one.
void HXDirectionsRenderer::updateLabelsForStep() {
  const auto leg = currentLeg();
  const auto step = currentStep();
  if (!leg || !step) return;
  // The button is shared with the leg drawing and keeps its title between draws, so it is emptied
  // first. On the last step it stays empty.
  if (nextRouteLegButton_) nextRouteLegButton_->setTitle(std::string(), platform::ControlState::Normal);
  const bool lastStep = static_cast<std::uint64_t>(routeStepIndex_) + 1 >= leg->steps().size();
  std::shared_ptr<platform::Image> candidate;
  if (!lastStep) {
    if (nextRouteLegButton_)
      nextRouteLegButton_->setTitle(nearbyEndLabel_.value_or(localized("Next")),
                                    platform::ControlState::Normal);
    candidate = bundleImageNamed("next");
  }
  const auto legIndex = static_cast<std::size_t>(routeLegIndex_);
  std::shared_ptr<platform::Image> image;
  // The action point images belong to the ends of legs, so they are used on the last step only.
  // Without one, the nearby icon comes before the "next" image, and a last step with neither shows
  // no marker.
  if (lastStep && actionPointImages_ && legIndex + 1 < actionPointImages_->size())
    image = (*actionPointImages_)[legIndex + 1];
  else
    image = nearbyEndIcon_ ? nearbyEndIcon_ : candidate;
  if (image && nextRouteLegButton_)
    showMarker(nextRouteLegMarker_, *nextRouteLegButton_, image, true, kWideAnchor);

  if (previousRouteLegButton_) {
    std::optional<std::string> name = step->highway();
    // On the first leg, a step without a way type gets the "origin" image, whichever step of the
    // leg it is.
    if (!name && routeLegIndex_ == 0) name = "origin";
    std::shared_ptr<platform::Image> start = name ? bundleImageNamed(*name) : nullptr;
    if (!start) start = bundleImageNamed("previous");
    // Comes last because the nearby icon wins over both the way type's image and the fallback.
    if (nearbyStartIcon_) start = nearbyStartIcon_;
    showMarker(previousRouteLegMarker_, *previousRouteLegButton_, start, false, kWideAnchor);
  }
  adjustAnchorForRouteLegMarkers();
}

// The icon's shape can change from one draw to the next, so the anchor is chosen again after each
// update. A square icon, such as 24 by 24, is centred on the coordinate; one of 90 by 24 is held 9
// points from its left edge.
void HXDirectionsRenderer::adjustAnchorForRouteLegMarkers() {
  for (const auto& marker : {nextRouteLegMarker_, previousRouteLegMarker_}) {
    if (!marker || !marker->icon()) continue;
    const auto size = marker->icon()->size();
    marker->setGroundAnchor(size.width == size.height ? kCentredAnchor : kWideAnchor);
  }
}

// The arrow is replaced by the localized word, so "Lobby → Level 2" is read as "Lobby to Level 2"
// in English. Text without an arrow comes back unchanged.
std::string HXDirectionsRenderer::accessibilityLabelForButtonText(const std::string& text) {
  return platform::replacingOccurrences(text, kArrow, localized("to"));
}

}  // namespace corvella
