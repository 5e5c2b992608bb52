// Outside JSON text, parsed with the depth limit, then written back and measured.
#include "platform/json/json_parse.h"

#include <string_view>

#include "fuzz/fuzz_entry.h"

CORVELLA_FUZZ_ENTRY(json_parse) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  corvella::platform::JsonParseError error;
  auto parsed = corvella::platform::parseJson(text, &error);
  if (!parsed) return 0;
  // A value that parsed is well-formed UTF-8 and within the depth limit: writing and
  // measuring it must work.
  if (corvella::platform::jsonDepth(*parsed) > corvella::platform::kJsonMaxDepth) __builtin_trap();
  auto again = corvella::platform::parseJson(parsed->dump());
  if (!again) __builtin_trap();
  return 0;
}
