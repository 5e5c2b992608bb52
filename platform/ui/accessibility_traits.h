#pragma once
// What a screen reader says an element is, as a set of flags.
#include <cstdint>

namespace corvella::platform {

enum class AccessibilityTraits : std::uint64_t {
  None = 0,
  Button = 1 << 0,
  Image = 1 << 1,
  StaticText = 1 << 2,
  Selected = 1 << 3,
  NotEnabled = 1 << 4,
};

constexpr AccessibilityTraits operator|(AccessibilityTraits a, AccessibilityTraits b) {
  return static_cast<AccessibilityTraits>(static_cast<std::uint64_t>(a) | static_cast<std::uint64_t>(b));
}
constexpr AccessibilityTraits operator&(AccessibilityTraits a, AccessibilityTraits b) {
  return static_cast<AccessibilityTraits>(static_cast<std::uint64_t>(a) & static_cast<std::uint64_t>(b));
}
// Whether `traits` holds every flag of `flags`.
constexpr bool hasTraits(AccessibilityTraits traits, AccessibilityTraits flags) {
  return (traits & flags) == flags;
}

}  // namespace corvella::platform
