#pragma once
// The names of the JSON-to-record mapping, for headers that only declare a record's field
// table or a field's conversion: no need for the JSON library's parser. Code that reads
// or writes records includes platform/json/json_mapping.h.
#include <nlohmann/json_fwd.hpp>

namespace corvella::platform {

template <class R>
class JsonMapping;

template <class T>
struct JsonConversion;

}  // namespace corvella::platform
