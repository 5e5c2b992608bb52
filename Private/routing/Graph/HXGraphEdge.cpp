/*
 * Builds, copies, reverses, compares and prints route graph edges. The attributes of the way are
 * read from the properties object at the time of each call, with a default when there is none. A
 * copy or reversed edge points to the same properties object, so a change inside that object shows
 * in all of them.
 */
#include "Private/routing/Graph/HXGraphEdge.h"

#include "Private/data/geometry/HXGeometryFormatting.h"

namespace corvella {

HXGraphEdge::HXGraphEdge(std::uint64_t u, std::uint64_t v,
                         std::shared_ptr<HXGraphEdgePropertyProtocol> properties)
    : properties_(std::move(properties)), u_(hx_compactNodeId(u)), v_(hx_compactNodeId(v)) {}

std::shared_ptr<HXGraphEdge> HXGraphEdge::newGraphEdgeBetween(
    std::uint64_t u, std::uint64_t v, std::shared_ptr<HXGraphEdgePropertyProtocol> properties) {
  return std::make_shared<HXGraphEdge>(u, v, std::move(properties));
}

HXHighwayType HXGraphEdge::highway() const {
  return properties_ ? properties_->highway() : HXHighwayTypeUnclassified;
}

std::optional<std::string> HXGraphEdge::context() const {
  return properties_ ? properties_->context() : std::nullopt;
}

std::uint64_t HXGraphEdge::distance() const { return properties_ ? properties_->distance() : 0; }

double HXGraphEdge::waittime() const { return properties_ ? properties_->waittime() : 0; }

bool HXGraphEdge::directed() const { return properties_ && properties_->directed(); }

double HXGraphEdge::speedFactor() const { return properties_ ? properties_->speedFactor() : 1.0; }

CRCommon::Edge HXGraphEdge::crEdgeWithNodeU(const CRCommon::Node& u, const CRCommon::Node& v) const {
  CRCommon::Edge edge;
  edge.u = u;
  edge.v = v;
  edge.highwayType = highway();
  edge.distance = static_cast<std::int32_t>(distance());
  // The record gets an empty string for an absent context, so absent and empty look alike there.
  edge.context = context().value_or("");
  const double wait = waittime();
  // Casting a double that does not fit the integer is undefined behaviour, so the range is checked
  // first. The cast drops the fraction, hence bounds one beyond the 32-bit limits: 2147483647.9
  // becomes 2147483647, while 2147483648.0 gives 0, as does NaN, which fails both comparisons.
  edge.waittime = wait > -2147483649.0 && wait < 2147483648.0 ? static_cast<std::int32_t>(wait) : 0;
  return edge;
}

std::shared_ptr<HXGraphEdge> HXGraphEdge::copy() const { return std::make_shared<HXGraphEdge>(*this); }

std::shared_ptr<HXGraphEdge> HXGraphEdge::reversed() const {
  auto edge = copy();
  // Only the ids change places, so the reverse of a one-way edge still answers true to directed().
  std::swap(edge->u_, edge->v_);
  return edge;
}

bool HXGraphEdge::isEqualToEdge(const HXGraphEdge* other) const {
  if (!other) return false;
  if (other == this) return true;
  const bool sameRestrictions = hx_sameRestrictions(restrictions(), other->restrictions());
  const bool alikeProperties =
      (!properties_ && !other->properties_) ||
      (properties_ && other->properties_ && properties_->haveSameGraphEdgeProperties(*other->properties_));
  // weight_ is compared, not weight(), so two unweighted edges with different stored weights are
  // unequal.
  return u_ == other->u_ && v_ == other->v_ && weighted() == other->weighted() && weight_ == other->weight_ &&
         highway() == other->highway() && alikeProperties && sameRestrictions;
}

std::string HXGraphEdge::debugDescription() const {
  std::string text =
      "<HXGraphEdge " + hxGeometryAddressText(this) + ": " + std::to_string(u_) + " -> " + std::to_string(v_);
  if (weighted()) text += ", weight=" + std::to_string(weight_);
  if (directed()) text += ", directed";
  text += ", properties=" + (properties_ ? properties_->debugDescription() : std::string("(none)"));
  if (const auto& list = restrictions(); list && !list->empty())
    text += ", restrictions=[" + hx_commaSeparated(*list) + "]";
  return text + ">";
}

}  // namespace corvella
