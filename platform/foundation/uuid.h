#pragma once
// A UUID read from its standard text form: 32 hexadecimal digits (either case) in groups
// of 8, 4, 4, 4 and 12 joined by "-", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". Nothing else
// is a UUID: no braces, no "urn:uuid:" prefix, no missing or extra digits. (uuidString in
// text.h makes new random ones.)
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

struct CORVELLA_EXPORT Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // The UUID of a text in the standard form; nullopt for any other text.
  static std::optional<Uuid> parse(std::string_view text);
  // The standard form in upper case.
  std::string text() const;

  bool operator==(const Uuid&) const = default;
};

}  // namespace corvella::platform
