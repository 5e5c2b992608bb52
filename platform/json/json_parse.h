#pragma once
// Parsing JSON that comes from outside the process (network answers, files on disk).
//
// - It never throws: malformed text, a number beyond the range of a double ("1e400") and
//   text that is not UTF-8 are failures with the reason and the byte where reading stopped.
// - Nesting deeper than kJsonMaxDepth is refused. Real documents nest a few levels (a
//   polygon's rings: six); thousands of levels would exhaust a worker thread's stack in
//   the recursive code that copies, writes or maps the parsed value.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

inline constexpr std::size_t kJsonMaxDepth = 512;

struct CORVELLA_EXPORT JsonParseError {
  std::size_t position = 0;  // bytes read when parsing stopped, the offending one included
  std::string reason;
  // "<reason> (at byte <position>)", for logs and error texts.
  std::string description() const;
};

// The parsed value; nullopt on failure, with the reason in *error when asked for.
CORVELLA_EXPORT std::optional<nlohmann::json> parseJson(std::string_view text,
                                                        JsonParseError* error = nullptr,
                                                        std::size_t maxDepth = kJsonMaxDepth);

// How deeply a value nests: 0 for a scalar, 1 for a flat array or object.
CORVELLA_EXPORT std::size_t jsonDepth(const nlohmann::json& value);

}  // namespace corvella::platform
