/*
 * Creates the shared property objects of graph nodes and edges and writes their debug texts. The
 * short factories fill in neutral values and hand over to the full ones, which pass their
 * arguments on to the constructors. A value that needs correcting is corrected in the constructor,
 * so the rule holds whichever way an object is made.
 */
#include "Private/routing/Graph/HXManualGraphProperties.h"

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {

HXManualGraphNodeProperties::HXManualGraphNodeProperties(std::uint64_t boundary,
                                                         std::optional<std::string> barrier,
                                                         std::optional<std::string> floorname,
                                                         double waittime)
    : boundary_(boundary),
      barrier_(std::move(barrier)),
      floorname_(std::move(floorname)),
      waittime_(waittime) {}

std::shared_ptr<HXManualGraphNodeProperties> HXManualGraphNodeProperties::newGraphNodePropertiesWithBoundary(
    std::uint64_t boundary, std::optional<std::string> barrier, std::optional<std::string> floorname,
    double waittime) {
  return std::make_shared<HXManualGraphNodeProperties>(boundary, std::move(barrier), std::move(floorname),
                                                       waittime);
}

// The barrier is given as a present string, not left out, so debugDescription() does not print
// "(none)" for it. Boundary and waiting time are zero.
std::shared_ptr<HXManualGraphNodeProperties> HXManualGraphNodeProperties::newGraphNodePropertiesWithFloorname(
    std::optional<std::string> floorname) {
  return newGraphNodePropertiesWithBoundary(0, std::string(), std::move(floorname), 0.0);
}

// A speed factor that is not above zero, such as 0, -2 or not a number, becomes 1.0. Travel time
// is divided by an edge's speed factor, so a zero must not get that far. The other values are
// taken as they come.
HXManualGraphEdgeProperties::HXManualGraphEdgeProperties(std::optional<std::string> context,
                                                         HXHighwayType highway, std::uint64_t distance,
                                                         double speedFactor, double waittime, bool directed)
    : directed_(directed),
      highway_(highway),
      context_(std::move(context)),
      distance_(distance),
      speedFactor_(speedFactor > 0 ? speedFactor : 1.0),
      waittime_(waittime) {}

std::shared_ptr<HXManualGraphEdgeProperties> HXManualGraphEdgeProperties::newGraphEdgePropertiesWithContext(
    std::optional<std::string> context, HXHighwayType highway, std::uint64_t distance, double speedFactor,
    double waittime, bool directed) {
  return std::make_shared<HXManualGraphEdgeProperties>(std::move(context), highway, distance, speedFactor,
                                                       waittime, directed);
}

// The last argument makes the edge one-way. A factor of 1.0 leaves the speed of the way type as it
// is, and a waiting time of 0.0 adds nothing.
std::shared_ptr<HXManualGraphEdgeProperties>
HXManualGraphEdgeProperties::newDirectedGraphEdgePropertiesWithContext(std::optional<std::string> context,
                                                                       HXHighwayType highway,
                                                                       std::uint64_t distance) {
  return newGraphEdgePropertiesWithContext(std::move(context), highway, distance, 1.0, 0.0, true);
}

// "(none)" marks a text that is missing; one that is present but empty prints as nothing, so the
// two can be told apart.
std::string HXManualGraphNodeProperties::debugDescription() const {
  return "<HXManualGraphNodeProperties " + hxGeometryAddressText(this) +
         ": boundary=" + std::to_string(boundary_) + ", barrier=" + barrier_.value_or("(none)") +
         ", floorname=" + floorname_.value_or("(none)") + ", waittime=" + hxGeometryNumberText(waittime_) +
         ">";
}

// The distance is a whole number of millimetres, so 2500 prints as "2500mm" and means 2.5 metres.
// Only a one-way edge gets the closing ", directed".
std::string HXManualGraphEdgeProperties::debugDescription() const {
  return "<HXManualGraphEdgeProperties " + hxGeometryAddressText(this) + ": " +
         std::string(CRCommon::highwayTypeText(highway_)) + ", context=" + context_.value_or("(none)") +
         ", " + std::to_string(distance_) + "mm, speedFactor=" + hxGeometryNumberText(speedFactor_) +
         ", waittime=" + hxGeometryNumberText(waittime_) + (directed_ ? ", directed" : "") + ">";
}

}  // namespace corvella
