#pragma once
// The JSON-to-record mapping: records of the data model are filled from parsed JSON
// (nlohmann::json) through one small table per record that says, for each field,
// where it lives in the JSON object (a key path such as "properties.name"), whether
// it is required, and optionally how to convert it. The same table writes records
// back to JSON.
//
// Rules:
//  - A field is read from its key path; a path with dots walks nested objects. A field
//    whose key path is simply its own name is declared with that name.
//  - A required field must be present and not null. An optional field that is missing
//    or null leaves the member as the record's constructor set it.
//  - A value that cannot be converted fails the whole record, optional or not. Numbers
//    convert only when they fit the member's type: a number beyond its range (a floor of
//    3e9 into 32 bits, 1e300 into a float) or one that is not finite fails the field;
//    nothing is clamped and no conversion is left to chance.
//  - A list or table of records fails as a whole when one element fails, and so does
//    the record that holds it.
//  - Writing puts every field at its key path, creating nested objects on the way;
//    empty optionals and empty shared pointers are left out.
//
//  - Failures never throw: the readers below turn the JSON library's exceptions into
//    their failure, and the error says which key path failed and why ("expected an
//    integer that fits 32 bits, found the number 3000000000").
//  - Text is parsed with parseJson() (json_parse.h): no deeper than kJsonMaxDepth.
//
// Declaring a record:
//
//   struct HXUserRole {
//     std::string roleId;
//     std::string name;
//     std::optional<std::int64_t> rank;
//     std::vector<std::shared_ptr<HXOther>> others;      // HXOther declares its own mapping
//     static const corvella::platform::JsonMapping<HXUserRole>& jsonMapping();
//   };
//
//   const corvella::platform::JsonMapping<HXUserRole>& HXUserRole::jsonMapping() {
//     using namespace corvella::platform;
//     static const JsonMapping<HXUserRole> mapping{
//         {"id", &HXUserRole::roleId, JsonRequired},       // key map: "id" -> roleId
//         {"properties.name", &HXUserRole::name},          // key path into a nested object
//         {"rank", &HXUserRole::rank},                     // read under its own name
//         {"others", &HXUserRole::others},                 // list of records, fails as a whole
//     };
//     return mapping;
//   }
//
//   HXError error;
//   std::shared_ptr<HXUserRole> role = readJsonRecord<HXUserRole>(json, &error);  // empty on failure
//   nlohmann::json back = writeJsonRecord(*role);
//
// A derived record starts from its base's table:
//   static const JsonMapping<HXDerived> mapping{HXBase::jsonMapping(), {{"extra", &HXDerived::extra}}};
//
// A field with its own conversion passes a JsonConversion<T> (read: false on failure;
// write: may be left empty, then the field is not written):
//   {"date", &R::date, JsonOptional, JsonConversion<Date>{readDate, writeDate}}
//
// A record that must do more than fill its fields (check a "type", compute values after
// reading) declares
//   static std::shared_ptr<R> fromJson(const nlohmann::json& object, HXError* error);
// which calls fillJsonFields(*record, object, error) itself; readJsonRecord<R> and every
// list or field holding R then go through it. Likewise `nlohmann::json toJson() const`
// replaces the table when writing.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/export.h"
#include "platform/foundation/guarded.h"
#include "platform/json/json_parse.h"

namespace corvella::platform {

// The mapping's errors.
CORVELLA_EXPORT extern const char* const HXJSONMappingErrorDomain;
namespace JsonMappingError {
inline constexpr std::int64_t InvalidData = 1;  // missing required value or value of the wrong kind
inline constexpr std::int64_t BadJSON = 2;      // the text is not JSON, or its top level has the wrong kind
}  // namespace JsonMappingError

// Builds a mapping error; the user info holds the explanation under "msg" and, when the
// failure belongs to one value, its key path under "keyPath" and what was wrong with it
// under "reason". Errors of unparsable text hold the byte where reading stopped under
// "position".
CORVELLA_EXPORT HXError jsonMappingError(std::int64_t code, const std::string& message,
                                         const std::string& keyPath = {});

enum class JsonPresence { Optional, Required };
inline constexpr JsonPresence JsonOptional = JsonPresence::Optional;
inline constexpr JsonPresence JsonRequired = JsonPresence::Required;

// Puts a step in front of the key path that a failed nested read left in *error (for
// readers that read nested values themselves); makes a mapping error when none is there.
CORVELLA_EXPORT void prependJsonKeyPath(HXError* error, const std::string& step);

// Records in *error why `value` did not convert ("expected <expected>, found a string"),
// unless a deeper failure already said why; makes a mapping error when none is there.
void noteJsonConversionFailure(HXError* error, const nlohmann::json& value, const std::string& expected = {});

// The value at a dotted key path of an object, or nullptr when any step is missing or
// not an object.
CORVELLA_EXPORT const nlohmann::json* jsonValueAtKeyPath(const nlohmann::json& object,
                                                         std::string_view keyPath);
// Stores a value at a dotted key path, creating (or replacing non-object) intermediates.
CORVELLA_EXPORT void setJsonValueAtKeyPath(nlohmann::json& object, std::string_view keyPath,
                                           nlohmann::json value);

// A field's own conversion, used in place of the default one for its type.
template <class T>
struct JsonConversion {
  std::function<bool(const nlohmann::json&, T&)> read;
  std::function<nlohmann::json(const T&)> write;
};

template <class R>
class JsonMapping;

// A record type with a field table.
template <class T>
concept JsonMappable = requires {
  { T::jsonMapping() } -> std::convertible_to<const JsonMapping<T>&>;
};
template <class T>
concept JsonCustomReader = requires(const nlohmann::json& j, HXError* e) {
  { T::fromJson(j, e) } -> std::convertible_to<std::shared_ptr<T>>;
};
// Declared by T itself: a toJson inherited from a base would drop T's own fields.
template <class T>
concept JsonCustomWriter = std::is_same_v<decltype(&T::toJson), nlohmann::json (T::*)() const>;
template <class T>
concept JsonRecord = JsonMappable<T> || JsonCustomReader<T>;

// Default conversions between JSON values and C++ values. read: false when the value
// has the wrong kind. write: an empty result leaves the key out.
template <class T, class Enable = void>
struct JsonConverter;

template <class T>
std::shared_ptr<T> readJsonRecord(const nlohmann::json& object, HXError* error = nullptr);
template <class T>
nlohmann::json writeJsonRecord(const T& record);

namespace json_mapping_detail {
CORVELLA_EXPORT bool readNumber(const nlohmann::json& value, double& out);
CORVELLA_EXPORT bool readInteger(const nlohmann::json& value, std::int64_t& out);
CORVELLA_EXPORT bool readUnsigned(const nlohmann::json& value, std::uint64_t& out);
CORVELLA_EXPORT bool readText(const nlohmann::json& value, std::string& out);
CORVELLA_EXPORT bool readBoolean(const nlohmann::json& value, bool& out);
}  // namespace json_mapping_detail

// What a converter accepts, for error texts; empty when it does not say.
template <class T>
std::string jsonExpectation() {
  if constexpr (requires { JsonConverter<T>::expected(); }) {
    return JsonConverter<T>::expected();
  } else {
    return {};
  }
}

template <>
struct JsonConverter<bool> {
  static std::string expected() { return "a boolean"; }
  static bool read(const nlohmann::json& v, bool& out, HXError*) {
    return json_mapping_detail::readBoolean(v, out);
  }
  static std::optional<nlohmann::json> write(bool v) { return nlohmann::json(v); }
};

// Numbers: JSON numbers (and booleans as 0 or 1); a text that holds exactly one number
// (read without regard to the process's locale) is accepted as well. Integers take the
// whole part of a fractional value; an integer that does not fit its type does not convert.
template <class T>
struct JsonConverter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string expected() {
    return std::string("an integer that fits ") + (std::is_signed_v<T> ? "" : "unsigned ") +
           std::to_string(sizeof(T) * 8) + " bits";
  }
  static bool read(const nlohmann::json& v, T& out, HXError*) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t n = 0;
      if (!json_mapping_detail::readInteger(v, n)) return false;
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return false;
      out = static_cast<T>(n);
    } else {
      std::uint64_t n = 0;
      if (!json_mapping_detail::readUnsigned(v, n)) return false;
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(n);
    }
    return true;
  }
  static std::optional<nlohmann::json> write(T v) { return nlohmann::json(v); }
};

// Floating-point numbers: finite and within the range of the member's type.
template <class T>
struct JsonConverter<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string expected() {
    return sizeof(T) < sizeof(double) ? "a number that fits a float" : "a finite number";
  }
  static bool read(const nlohmann::json& v, T& out, HXError*) {
    double d = 0;
    if (!json_mapping_detail::readNumber(v, d)) return false;
    if (d > static_cast<double>(std::numeric_limits<T>::max()) ||
        d < static_cast<double>(std::numeric_limits<T>::lowest()))
      return false;
    out = static_cast<T>(d);
    return true;
  }
  static std::optional<nlohmann::json> write(T v) { return nlohmann::json(v); }
};

// Text: JSON strings; a JSON number is taken in its shortest decimal form.
template <>
struct JsonConverter<std::string> {
  static std::string expected() { return "a text"; }
  static bool read(const nlohmann::json& v, std::string& out, HXError*) {
    return json_mapping_detail::readText(v, out);
  }
  static std::optional<nlohmann::json> write(const std::string& v) { return nlohmann::json(v); }
};

// Raw JSON (free-form objects, values of any kind) is kept as it stands.
template <>
struct JsonConverter<nlohmann::json> {
  static bool read(const nlohmann::json& v, nlohmann::json& out, HXError*) {
    out = v;
    return true;
  }
  static std::optional<nlohmann::json> write(const nlohmann::json& v) { return v; }
};

template <class T>
struct JsonConverter<std::optional<T>> {
  static std::string expected() { return jsonExpectation<T>(); }
  static bool read(const nlohmann::json& v, std::optional<T>& out, HXError* error) {
    T value{};
    if (!JsonConverter<T>::read(v, value, error)) return false;
    out = std::move(value);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return JsonConverter<T>::write(*v);
  }
};

// Lists fail as a whole when one element fails.
template <class T>
struct JsonConverter<std::vector<T>> {
  static std::string expected() { return "a list"; }
  static bool read(const nlohmann::json& v, std::vector<T>& out, HXError* error) {
    if (!v.is_array()) return false;
    std::vector<T> items;
    items.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      T item{};
      if (!JsonConverter<T>::read(v[i], item, error)) {
        noteJsonConversionFailure(error, v[i], jsonExpectation<T>());
        prependJsonKeyPath(error, std::to_string(i));
        return false;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::vector<T>& v) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : v) {
      auto element = JsonConverter<T>::write(item);
      array.push_back(element ? std::move(*element) : nlohmann::json());
    }
    return array;
  }
};

// Tables keyed by text fail as a whole when one value fails.
template <class T>
struct JsonConverter<std::map<std::string, T>> {
  static std::string expected() { return "an object"; }
  static bool read(const nlohmann::json& v, std::map<std::string, T>& out, HXError* error) {
    if (!v.is_object()) return false;
    std::map<std::string, T> items;
    for (const auto& [key, element] : v.items()) {
      T item{};
      if (!JsonConverter<T>::read(element, item, error)) {
        noteJsonConversionFailure(error, element, jsonExpectation<T>());
        prependJsonKeyPath(error, key);
        return false;
      }
      items.emplace(key, std::move(item));
    }
    out = std::move(items);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::map<std::string, T>& v) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, item] : v) {
      if (auto element = JsonConverter<T>::write(item)) object[key] = std::move(*element);
    }
    return object;
  }
};

// Shared records (the usual way records hold each other).
template <JsonRecord T>
struct JsonConverter<std::shared_ptr<T>> {
  static std::string expected() { return "an object"; }
  static bool read(const nlohmann::json& v, std::shared_ptr<T>& out, HXError* error) {
    auto record = readJsonRecord<T>(v, error);
    if (!record) return false;
    out = std::move(record);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::shared_ptr<T>& v) {
    if (!v) return std::nullopt;
    return writeJsonRecord(*v);
  }
};

// Records held by value.
template <JsonRecord T>
struct JsonConverter<T> {
  static std::string expected() { return "an object"; }
  static bool read(const nlohmann::json& v, T& out, HXError* error) {
    auto record = readJsonRecord<T>(v, error);
    if (!record) return false;
    out = std::move(*record);
    return true;
  }
  static std::optional<nlohmann::json> write(const T& v) { return writeJsonRecord(v); }
};

// Fields that other threads may change later are read and written like their values.
template <class T>
struct JsonConverter<Guarded<T>> {
  static bool read(const nlohmann::json& v, Guarded<T>& out, HXError* error) {
    T value{};
    if (!JsonConverter<T>::read(v, value, error)) return false;
    out.set(std::move(value));
    return true;
  }
  static std::optional<nlohmann::json> write(const Guarded<T>& v) { return JsonConverter<T>::write(v.get()); }
};

// One row of a record's table.
template <class R>
class JsonField {
 public:
  using Reader = std::function<bool(R&, const nlohmann::json&, HXError*)>;
  using Writer = std::function<void(const R&, nlohmann::json&)>;

  template <class T>
  JsonField(std::string keyPath, T R::*member, JsonPresence presence = JsonOptional)
      : keyPath_(std::move(keyPath)), presence_(presence) {
    reader_ = [member](R& record, const nlohmann::json& value, HXError* error) {
      if (JsonConverter<T>::read(value, record.*member, error)) return true;
      noteJsonConversionFailure(error, value, jsonExpectation<T>());
      return false;
    };
    writer_ = [member, path = keyPath_](const R& record, nlohmann::json& object) {
      if (auto value = JsonConverter<T>::write(record.*member))
        setJsonValueAtKeyPath(object, path, std::move(*value));
    };
  }

  template <class T>
  JsonField(std::string keyPath, T R::*member, JsonPresence presence, JsonConversion<T> conversion)
      : keyPath_(std::move(keyPath)), presence_(presence) {
    reader_ = [member, read = std::move(conversion.read)](R& record, const nlohmann::json& value,
                                                          HXError* error) {
      T converted{};
      if (!read(value, converted)) {
        noteJsonConversionFailure(error, value);
        return false;
      }
      record.*member = std::move(converted);
      return true;
    };
    if (conversion.write) {
      writer_ = [member, write = std::move(conversion.write), path = keyPath_](const R& record,
                                                                               nlohmann::json& object) {
        setJsonValueAtKeyPath(object, path, write(record.*member));
      };
    }
  }

  // A value the record keeps outside itself: `member` gives the value to fill (making room
  // for it when needed), `existing` the value to write back, or null when there is none.
  template <class T>
  JsonField(std::string keyPath, T& (*member)(R&), const T* (*existing)(const R&),
            JsonPresence presence = JsonOptional)
      : keyPath_(std::move(keyPath)), presence_(presence) {
    reader_ = [member](R& record, const nlohmann::json& value, HXError* error) {
      if (JsonConverter<T>::read(value, member(record), error)) return true;
      noteJsonConversionFailure(error, value, jsonExpectation<T>());
      return false;
    };
    writer_ = [existing, path = keyPath_](const R& record, nlohmann::json& object) {
      const T* current = existing(record);
      if (!current) return;
      if (auto value = JsonConverter<T>::write(*current))
        setJsonValueAtKeyPath(object, path, std::move(*value));
    };
  }

  // A row of a base record's table, applied to the base part of R.
  template <class Base>
  requires(std::is_base_of_v<Base, R> &&
           !std::is_same_v<Base, R>) explicit JsonField(const JsonField<Base>& base)
      : keyPath_(base.keyPath()), presence_(base.presence()) {
    reader_ = [base](R& record, const nlohmann::json& value, HXError* error) {
      return base.read(static_cast<Base&>(record), value, error);
    };
    writer_ = [base](const R& record, nlohmann::json& object) {
      base.write(static_cast<const Base&>(record), object);
    };
  }

  const std::string& keyPath() const { return keyPath_; }
  JsonPresence presence() const { return presence_; }
  bool read(R& record, const nlohmann::json& value, HXError* error) const {
    return reader_(record, value, error);
  }
  void write(const R& record, nlohmann::json& object) const {
    if (writer_) writer_(record, object);
  }

 private:
  std::string keyPath_;
  JsonPresence presence_;
  Reader reader_;
  Writer writer_;
};

// A record's table of fields, in declaration order.
template <class R>
class JsonMapping {
 public:
  JsonMapping(std::initializer_list<JsonField<R>> fields) : fields_(fields) {}
  explicit JsonMapping(std::vector<JsonField<R>> fields) : fields_(std::move(fields)) {}

  template <class Base>
  requires(std::is_base_of_v<Base, R> && !std::is_same_v<Base, R>)
      JsonMapping(const JsonMapping<Base>& base, std::initializer_list<JsonField<R>> fields) {
    for (const auto& field : base.fields()) fields_.emplace_back(field);
    fields_.insert(fields_.end(), fields.begin(), fields.end());
  }

  const std::vector<JsonField<R>>& fields() const { return fields_; }
  // The table without the row of that key path: for a reader that takes that value itself.
  JsonMapping without(std::string_view keyPath) const {
    std::vector<JsonField<R>> kept;
    for (const auto& field : fields_)
      if (field.keyPath() != keyPath) kept.push_back(field);
    return JsonMapping(std::move(kept));
  }

  // Fills the record's fields from a JSON object. On failure the record may be partly
  // filled and must be dropped; the error (when asked for) says which key path failed.
  bool fill(R& record, const nlohmann::json& object, HXError* error) const {
    if (!object.is_object()) {
      if (error) {
        *error = jsonMappingError(JsonMappingError::InvalidData,
                                  "The value to read a record from is not a JSON object.");
        noteJsonConversionFailure(error, object, "an object");
      }
      return false;
    }
    // Rows under one nested object ("properties.name", "properties.type") look it up once.
    std::optional<std::string_view> parentPath;
    const nlohmann::json* parent = nullptr;
    for (const auto& field : fields_) {
      const std::string_view keyPath = field.keyPath();
      const auto dot = keyPath.rfind('.');
      const nlohmann::json* value = nullptr;
      if (dot == std::string_view::npos) {
        value = jsonValueAtKeyPath(object, keyPath);
      } else {
        if (parentPath != keyPath.substr(0, dot)) {
          parentPath = keyPath.substr(0, dot);
          parent = jsonValueAtKeyPath(object, *parentPath);
        }
        value = parent ? jsonValueAtKeyPath(*parent, keyPath.substr(dot + 1)) : nullptr;
      }
      if (!value || value->is_null()) {
        if (field.presence() == JsonRequired) {
          if (error) {
            *error =
                jsonMappingError(JsonMappingError::InvalidData,
                                 "Missing required value at \"" + field.keyPath() + "\".", field.keyPath());
            error->userInfo["reason"] = std::string(value ? "the value is null" : "the key is missing");
          }
          return false;
        }
        continue;
      }
      HXError inner;
      if (!field.read(record, *value, &inner)) {
        if (error) {
          // A failure inside a nested record or list names its own key path; ours goes in front.
          std::string path = field.keyPath();
          if (auto innerPath = inner.stringInfo("keyPath")) path += "." + *innerPath;
          std::string reason = inner.stringInfo("reason").value_or("it has the wrong kind");
          *error =
              jsonMappingError(JsonMappingError::InvalidData,
                               "The value at \"" + path + "\" cannot be converted: " + reason + ".", path);
          error->userInfo["reason"] = reason;
        }
        return false;
      }
    }
    return true;
  }

  nlohmann::json write(const R& record) const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& field : fields_) field.write(record, object);
    return object;
  }

 private:
  std::vector<JsonField<R>> fields_;
};

// The failure of a reader that met an exception of the JSON library (a record's own code
// that asked a value for the wrong kind, say).
CORVELLA_EXPORT HXError jsonMappingException(const std::exception& exception);

// Fills an existing record by its table, or by the table given (for records with their own
// fromJson). False on failure, with the reason in *error; never throws.
template <class T>
bool fillJsonFields(T& record, const JsonMapping<T>& mapping, const nlohmann::json& object,
                    HXError* error = nullptr) {
  try {
    return mapping.fill(record, object, error);
  } catch (const nlohmann::json::exception& exception) {
    if (error) *error = jsonMappingException(exception);
    return false;
  }
}

template <JsonMappable T>
bool fillJsonFields(T& record, const nlohmann::json& object, HXError* error = nullptr) {
  return fillJsonFields(record, T::jsonMapping(), object, error);
}

// Reads one record; empty on failure, with the reason in *error when asked for. Never
// throws. Object-layer code reads records through here, not through their fromJson.
template <class T>
std::shared_ptr<T> readJsonRecord(const nlohmann::json& object, HXError* error) {
  static_assert(JsonRecord<T>, "the record needs a jsonMapping() table or a fromJson reader");
  try {
    if constexpr (JsonCustomReader<T>) {
      HXError own;
      auto record = T::fromJson(object, &own);
      if (!record && error) {
        *error = own.domain.empty() ? jsonMappingError(JsonMappingError::InvalidData,
                                                       "The record's own reader refused the value.")
                                    : std::move(own);
      }
      return record;
    } else {
      auto record = std::make_shared<T>();
      if (!fillJsonFields(*record, object, error)) return nullptr;
      return record;
    }
  } catch (const nlohmann::json::exception& exception) {
    if (error) *error = jsonMappingException(exception);
    return nullptr;
  }
}

// Reads a JSON array of records; empty when the value is not an array or any element
// fails (the error's key path starts with the element's index). Never throws.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> readJsonRecords(const nlohmann::json& array,
                                                               HXError* error = nullptr) {
  if (!array.is_array()) {
    if (error) {
      *error = jsonMappingError(JsonMappingError::InvalidData,
                                "The value to read records from is not a JSON array.");
      noteJsonConversionFailure(error, array, "a list");
    }
    return std::nullopt;
  }
  std::vector<std::shared_ptr<T>> records;
  records.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    auto record = readJsonRecord<T>(array[i], error);
    if (!record) {
      prependJsonKeyPath(error, std::to_string(i));
      return std::nullopt;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// Parses JSON text with parseJson(); text that does not parse (or nests too deeply)
// reports BadJSON, with the reason in "msg" and the byte under "position".
CORVELLA_EXPORT std::optional<nlohmann::json> parseJsonText(std::string_view text, HXError* error = nullptr);

// Reads one record from JSON text: BadJSON when the text does not parse, else as
// readJsonRecord. Never throws.
template <class T>
std::shared_ptr<T> readJsonRecordFromText(std::string_view text, HXError* error = nullptr) {
  auto parsed = parseJsonText(text, error);
  if (!parsed) return nullptr;
  return readJsonRecord<T>(*parsed, error);
}

// Writes a record back to a JSON object.
template <class T>
nlohmann::json writeJsonRecord(const T& record) {
  if constexpr (JsonCustomWriter<T>) {
    return record.toJson();
  } else {
    return T::jsonMapping().write(record);
  }
}

}  // namespace corvella::platform
