#pragma once
// Texts of the geometry records' descriptions.
#include <charconv>
#include <cstdio>
#include <string>

namespace corvella {

// A number as the shortest text that reads back to the same double ("55.6", "0").
inline std::string hxGeometryNumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// An object's address, as descriptions show it.
inline std::string hxGeometryAddressText(const void* address) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", address);
  return buffer;
}

}  // namespace corvella
