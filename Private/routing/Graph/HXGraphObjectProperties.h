#pragma once
// The properties every node and every edge of a route graph answers, whether decoded from
// a route network's rows (HXGraphObjectPropertyContainer) or made in code for the
// temporary nodes and edges of one request (HXManualGraphProperties.h).
#include <cstdint>
#include <optional>
#include <string>

#include "Public/routing/HXHighwayType.h"

namespace corvella {

class HXGraphNodePropertyProtocol {
 public:
  virtual ~HXGraphNodePropertyProtocol() = default;

  // True for the same object; otherwise when boundaries, wait times (exactly), barrier
  // texts and floor names are equal, an absent text on either side making it false.
  bool haveSameGraphNodeProperties(const HXGraphNodePropertyProtocol& other) const;

  // The bit set of boundary types; 0 when absent.
  virtual std::uint64_t boundary() const = 0;
  virtual std::optional<std::string> barrier() const = 0;
  virtual std::optional<std::string> floorname() const = 0;
  // Seconds; 0 when absent.
  virtual double waittime() const = 0;
  virtual std::string debugDescription() const = 0;
};

class HXGraphEdgePropertyProtocol {
 public:
  virtual ~HXGraphEdgePropertyProtocol() = default;

  // True for the same object; otherwise when direction, speed factor and wait time
  // (exactly), distance, way type and context are equal, an absent context on either
  // side making it false.
  bool haveSameGraphEdgeProperties(const HXGraphEdgePropertyProtocol& other) const;

  // One-way.
  virtual bool directed() const = 0;
  virtual HXHighwayType highway() const = 0;
  virtual std::optional<std::string> context() const = 0;
  // Millimetres; 0 when absent.
  virtual std::uint64_t distance() const = 0;
  // A factor on the way type's speed; 1.0 when absent.
  virtual double speedFactor() const = 0;
  // Seconds; 0 when absent.
  virtual double waittime() const = 0;
  virtual std::string debugDescription() const = 0;
};

}  // namespace corvella
