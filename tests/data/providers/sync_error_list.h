#pragma once
// Reading a synchronisation's 101610: the errors it lists under
// "syncContent::underlyingError".
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Private/data/datasets/HXDataSetCacheItem.h"
#include "Public/data/base/HXError.h"

namespace corvella::testing {

inline std::vector<HXErrorPtr> underlyingErrors(const HXError& error) {
  auto it = error.userInfo.find(HXSyncUnderlyingErrorKey);
  if (it == error.userInfo.end()) return {};
  return std::get<std::vector<HXErrorPtr>>(it->second);
}

inline std::vector<std::int64_t> underlyingCodes(const HXError& error) {
  std::vector<std::int64_t> codes;
  for (const auto& e : underlyingErrors(error)) codes.push_back(e->code);
  return codes;
}

// The "info" text of the last listed error; "" when there is none.
inline std::string lastUnderlyingInfo(const HXError& error) {
  const auto list = underlyingErrors(error);
  if (list.empty()) return "";
  auto it = list.back()->userInfo.find("info");
  const auto* text = it == list.back()->userInfo.end() ? nullptr : std::get_if<std::string>(&it->second);
  return text ? *text : "";
}

}  // namespace corvella::testing
