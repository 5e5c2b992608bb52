#pragma once
// A directed edge of a route graph: the ids of the nodes it leaves and reaches, its weight
// (travel time in tenths of a second, kInaccessibleWeight when the user may not pass),
// its properties and its access restrictions. It holds its nodes by id only.
//
// A graph holds an edge object for each direction of every way, so an edge is kept small:
// node ids in 32 bits (hx_compactNodeId), what few edges have (a restriction list, being
// unweighted) behind one pointer, and its properties shared with its reverse.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Private/routing/Graph/HXAccessRestrictions.h"
#include "Private/routing/Graph/HXGraphObjectProperties.h"
#include "Private/routing/Graph/HXRareValue.h"
#include "Private/routing/Graph/HXRouteGraphProtocols.h"
#include "core/records/room_path_records.h"

namespace corvella {

class HXGraphEdge : public HXRouteEdgeProtocol {
 public:
  static constexpr std::int64_t kInaccessibleWeight = std::numeric_limits<std::int64_t>::max();

  // An edge from 0 to 0 without properties.
  HXGraphEdge() = default;
  HXGraphEdge(std::uint64_t u, std::uint64_t v, std::shared_ptr<HXGraphEdgePropertyProtocol> properties);
  // Weighted, weight 0, no restrictions.
  static std::shared_ptr<HXGraphEdge> newGraphEdgeBetween(
      std::uint64_t u, std::uint64_t v, std::shared_ptr<HXGraphEdgePropertyProtocol> properties);

  bool weighted() const { return !rare_.get() || !rare_.get()->unweighted; }
  void setWeighted(bool v) {
    if (!v || rare_.get()) rare_.made().unweighted = !v;
  }
  std::uint64_t u() const override { return u_; }
  void setU(std::uint64_t v) { u_ = hx_compactNodeId(v); }
  std::uint64_t v() const override { return v_; }
  void setV(std::uint64_t v) { v_ = hx_compactNodeId(v); }
  // The stored weight while weighted, else 0.
  std::int64_t weight() const { return weighted() ? weight_ : 0; }
  void setWeight(std::int64_t v) { weight_ = v; }
  const HXRestrictions& restrictions() const {
    return rare_.get() ? rare_.get()->restrictions : kUnrestricted;
  }
  void setRestrictions(HXRestrictions v) {
    if (v || rare_.get()) rare_.made().restrictions = std::move(v);
  }
  const std::shared_ptr<HXGraphEdgePropertyProtocol>& properties() const { return properties_; }
  void setProperties(std::shared_ptr<HXGraphEdgePropertyProtocol> v) { properties_ = std::move(v); }

  // From the properties; without properties an edge is a two-way unclassified way of
  // length 0 with the speed factor 1.0.
  HXHighwayType highway() const override;
  std::optional<std::string> context() const override;
  std::uint64_t distance() const override;
  double waittime() const override;
  bool directed() const;
  double speedFactor() const;

  bool isAccessibleWithAccessTokens(const std::optional<HXAccessTokens>& tokens) const {
    return hx_isAccessible(restrictions(), tokens);
  }
  // The edge as the location core's record between two of its node records.
  CRCommon::Edge crEdgeWithNodeU(const CRCommon::Node& u, const CRCommon::Node& v) const;

  // Same ends, weighting, stored weight, properties and restrictions.
  std::shared_ptr<HXGraphEdge> copy() const;
  // A copy with the ends swapped.
  std::shared_ptr<HXGraphEdge> reversed() const;
  // Same ends, weighting and stored weight, way type, alike properties (or none on both
  // sides) and equal restrictions.
  bool isEqualToEdge(const HXGraphEdge* other) const;
  // "<HXGraphEdge 0x...: 3 -> 4, weight=76, directed, properties=..., restrictions=[a]>"
  std::string debugDescription() const;

 private:
  // What few edges have: a restriction list, or being unweighted.
  struct Rare {
    HXRestrictions restrictions;
    bool unweighted = false;
  };

  std::shared_ptr<HXGraphEdgePropertyProtocol> properties_;
  std::int64_t weight_ = 0;
  HXRareValue<Rare> rare_;
  std::uint32_t u_ = 0;
  std::uint32_t v_ = 0;
};

}  // namespace corvella
