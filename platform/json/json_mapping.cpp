/*
 * Does the mapping's work that needs no record type: walking key paths, building errors, parsing
 * text and converting single values. Errors grow from the inside out: the reader nearest the bad
 * value records the reason, then the enclosing ones put their steps in front of the key path. The
 * json_mapping_detail readers take no error; they return false, leave `out` untouched, and their
 * callers explain the failure.
 */
#include "platform/json/json_mapping.h"

#include <cmath>

#include "platform/foundation/number_text.h"

namespace corvella::platform {

const char* const HXJSONMappingErrorDomain = "HXJSONMappingErrorDomain";

HXError jsonMappingError(std::int64_t code, const std::string& message, const std::string& keyPath) {
  HXUserInfo info{{"msg", message}};
  // An absent entry, not an empty one, marks an error without a path; prependJsonKeyPath then
  // starts with its step alone.
  if (!keyPath.empty()) info["keyPath"] = keyPath;
  return HXError(HXJSONMappingErrorDomain, code, std::move(info));
}

const nlohmann::json* jsonValueAtKeyPath(const nlohmann::json& object, std::string_view keyPath) {
  const nlohmann::json* current = &object;
  while (true) {
    if (!current->is_object()) return nullptr;
    const auto dot = keyPath.find('.');
    // Without a further dot, substr takes the whole rest as the last key. "properties.name" first
    // finds "properties", then looks up "name" inside it.
    const auto key = keyPath.substr(0, dot);
    const auto found = current->find(key);
    if (found == current->end()) return nullptr;
    current = &*found;
    if (dot == std::string_view::npos) return current;
    keyPath.remove_prefix(dot + 1);
  }
}

void setJsonValueAtKeyPath(nlohmann::json& object, std::string_view keyPath, nlohmann::json value) {
  nlohmann::json* current = &object;
  while (true) {
    if (!current->is_object()) *current = nlohmann::json::object();
    const auto dot = keyPath.find('.');
    // A missing key is inserted as null, which the next round turns into an object when more steps
    // follow.
    nlohmann::json& slot = (*current)[std::string(keyPath.substr(0, dot))];
    if (dot == std::string_view::npos) {
      slot = std::move(value);
      return;
    }
    current = &slot;
    keyPath.remove_prefix(dot + 1);
  }
}

// Called from the inside out: a path "name" with the step "2" becomes "2.name".
void prependJsonKeyPath(HXError* error, const std::string& step) {
  if (!error) return;
  if (error->domain.empty())
    *error = jsonMappingError(JsonMappingError::InvalidData, "A value cannot be converted.");
  const auto inner = error->stringInfo("keyPath");
  error->userInfo["keyPath"] = inner ? step + "." + *inner : step;
}

namespace {
// Numbers and booleans are shown by value, texts, lists and objects only by kind, so their
// contents stay out of the error.
std::string describeJsonValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "the number " + value.dump();
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "a list";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::null:
      return "null";
    default:
      return std::string("a ") + value.type_name();
  }
}
}  // namespace

void noteJsonConversionFailure(HXError* error, const nlohmann::json& value, const std::string& expected) {
  if (!error) return;
  if (error->domain.empty())
    *error = jsonMappingError(JsonMappingError::InvalidData, "A value cannot be converted.");
  if (error->stringInfo("reason")) return;
  std::string found = "found " + describeJsonValue(value);
  error->userInfo["reason"] = expected.empty() ? found : "expected " + expected + ", " + found;
}

HXError jsonMappingException(const std::exception& exception) {
  HXError error = jsonMappingError(JsonMappingError::InvalidData,
                                   std::string("The value cannot be read: ") + exception.what());
  // Stored apart from the message because JsonMapping::fill writes a new message around a nested
  // error's reason.
  error.userInfo["reason"] = std::string(exception.what());
  return error;
}

std::optional<nlohmann::json> parseJsonText(std::string_view text, HXError* error) {
  JsonParseError why;
  auto parsed = parseJson(text, &why);
  if (!parsed) {
    if (error) {
      *error = jsonMappingError(JsonMappingError::BadJSON,
                                "The text is not valid JSON: " + why.description() + ".");
      error->userInfo["reason"] = why.reason;
      error->userInfo["position"] = static_cast<std::int64_t>(why.position);
    }
    return std::nullopt;
  }
  return parsed;
}

namespace json_mapping_detail {

namespace {
// A text that holds one number and nothing else (surrounding blanks allowed).
bool numberFromText(const std::string& text, double& out) {
  auto number = parseNumber(text);
  if (!number) return false;
  out = *number;
  return true;
}
}  // namespace

// Also the fallback of readInteger and readUnsigned, which is how booleans and number texts reach
// integer fields.
bool readNumber(const nlohmann::json& value, double& out) {
  if (value.is_number()) {
    // The parser refuses numbers beyond a double; a value built in code may still hold one.
    const double number = value.get<double>();
    if (!std::isfinite(number)) return false;
    out = number;
    return true;
  }
  if (value.is_boolean()) {
    out = value.get<bool>() ? 1 : 0;
    return true;
  }
  if (value.is_string()) return numberFromText(value.get_ref<const std::string&>(), out);
  return false;
}

bool readInteger(const nlohmann::json& value, std::int64_t& out) {
  // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
  // would come back as 9007199254740992.
  if (value.is_number_integer()) {
    // Unsigned values count as integers too; one above INT64_MAX would turn negative in the
    // conversion below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return false;
    out = value.get<std::int64_t>();
    return true;
  }
  double d = 0;
  if (!readNumber(value, d)) return false;  // finite from here on
  d = std::trunc(d);
  // 2^63 is exactly representable; anything at or past it does not fit.
  if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

bool readUnsigned(const nlohmann::json& value, std::uint64_t& out) {
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return true;
  }
  // A value built in code from a signed integer is stored as signed even when it is positive, so
  // the sign decides here.
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() < 0) return false;
    out = static_cast<std::uint64_t>(value.get<std::int64_t>());
    return true;
  }
  double d = 0;
  if (!readNumber(value, d)) return false;
  // Truncating before the range test lets -0.5 through as 0, while -1.5 becomes -1 and fails.
  d = std::trunc(d);
  if (d < 0 || d >= 18446744073709551616.0) return false;
  out = static_cast<std::uint64_t>(d);
  return true;
}

bool readText(const nlohmann::json& value, std::string& out) {
  if (value.is_string()) {
    out = value.get<std::string>();
    return true;
  }
  if (value.is_number()) {
    // The number's JSON form: 5 gives "5" and 1.0 gives "1.0". Booleans are refused below.
    out = value.dump();
    return true;
  }
  return false;
}

bool readBoolean(const nlohmann::json& value, bool& out) {
  if (value.is_boolean()) {
    out = value.get<bool>();
    return true;
  }
  if (value.is_number()) {
    // Every number but zero counts as true, 0.5 included; texts such as "true" do not convert.
    out = value.get<double>() != 0;
    return true;
  }
  return false;
}

}  // namespace json_mapping_detail
}  // namespace corvella::platform
