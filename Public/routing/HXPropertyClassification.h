#pragma once
// The barrier and boundary types of route-network nodes and the classification of their
// texts.
#include <cstdint>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella {

// What a node's barrier is: passing it costs time (a door to open, an elevator to wait for).
enum HXBarrierType : std::uint8_t {
  HXBarrierTypeNone = 0,
  HXBarrierTypeDoor = 1,          // "gate"
  HXBarrierTypeElevatorDoor = 2,  // "gateelevator"
};

// The travel modes for which a node is a way into or out of its network, one bit each.
using HXBoundaryType = std::uint8_t;
inline constexpr HXBoundaryType HXBoundaryTypeAdministrative = 1;
inline constexpr HXBoundaryType HXBoundaryTypeWalking = 2;
inline constexpr HXBoundaryType HXBoundaryTypeDriving = 4;
inline constexpr HXBoundaryType HXBoundaryTypeBicycling = 8;
inline constexpr HXBoundaryType HXBoundaryTypeTransit = 16;

// Whether a boundary type names exactly one travel mode (1, 2, 4, 8 or 16 in its low 8
// bits). A node counts as an entry point of its network for any boundary but 0, a
// different test.
CORVELLA_EXPORT bool hx_boundaryIsEntryPoint(std::uint64_t boundaryType);

// The type a text names ("gate", "gateelevator"), in any letter case; none for any other
// text and for the empty text.
CORVELLA_EXPORT HXBarrierType as_HXBarrierType(std::string_view text);
// The bit a text names ("administrative", "walking", "driving", "bicycling", "transit"),
// in any letter case; 0 for any other text and for the empty text.
CORVELLA_EXPORT HXBoundaryType as_HXBoundaryType(std::string_view text);

}  // namespace corvella
