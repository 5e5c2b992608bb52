#pragma once
// The base of the route model's records and the reading rules they share beyond the JSON
// mapping's own:
//  - a nested record held alone (std::shared_ptr) that cannot be read is left absent,
//    and its container is read without it; a required one (HXRouteRequiredRecord) makes
//    its container fail instead;
//  - a list of records skips elements that are not objects and fails as a whole as soon
//    as one object cannot be read.
// A failure so climbs through lists and required records up to the nearest record held
// alone, or to the answer itself.
#include <concepts>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/json/json_mapping.h"

namespace corvella {

class CORVELLA_EXPORT HXRouteRecord {
 protected:
  HXRouteRecord() = default;
  ~HXRouteRecord() = default;
};

template <class T>
concept HXRouteModelRecord = std::derived_from<T, HXRouteRecord> && platform::JsonRecord<T>;

// A deep copy: the record written to JSON and read back, so it holds exactly what JSON
// holds. Empty only when the record's own JSON cannot be read back.
template <HXRouteModelRecord T>
std::shared_ptr<T> hx_copyRouteRecord(const T& record) {
  return platform::readJsonRecord<T>(platform::writeJsonRecord(record));
}

// The conversion of a nested record that its container requires.
template <HXRouteModelRecord T>
platform::JsonConversion<std::shared_ptr<T>> HXRouteRequiredRecord() {
  return {[](const nlohmann::json& value, std::shared_ptr<T>& out) {
            out = platform::readJsonRecord<T>(value);
            return out != nullptr;
          },
          [](const std::shared_ptr<T>& record) {
            return record ? platform::writeJsonRecord(*record) : nlohmann::json();
          }};
}

// An optional text whose reads and writes are atomic.
class CORVELLA_EXPORT HXAtomicText {
 public:
  HXAtomicText() = default;
  HXAtomicText(const HXAtomicText& other) : value_(other.load()) {}
  HXAtomicText& operator=(const HXAtomicText& other) {
    store(other.load());
    return *this;
  }

  std::optional<std::string> load() const {
    platform::MutexLock lock(mutex_);
    return value_;
  }
  void store(std::optional<std::string> value) {
    platform::MutexLock lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable platform::Mutex mutex_;  // value_
  std::optional<std::string> value_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella

namespace corvella::platform {

template <corvella::HXRouteModelRecord T>
struct JsonConverter<std::shared_ptr<T>> {
  static bool read(const nlohmann::json& v, std::shared_ptr<T>& out, HXError*) {
    out = readJsonRecord<T>(v);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::shared_ptr<T>& v) {
    if (!v) return std::nullopt;
    return writeJsonRecord(*v);
  }
};

template <corvella::HXRouteModelRecord T>
struct JsonConverter<std::vector<std::shared_ptr<T>>> {
  static bool read(const nlohmann::json& v, std::vector<std::shared_ptr<T>>& out, HXError* error) {
    if (!v.is_array()) return false;
    std::vector<std::shared_ptr<T>> items;
    items.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_object()) continue;
      auto item = readJsonRecord<T>(v[i], error);
      if (!item) {
        prependJsonKeyPath(error, std::to_string(i));
        return false;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }
  static std::optional<nlohmann::json> write(const std::vector<std::shared_ptr<T>>& v) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : v)
      if (item) array.push_back(writeJsonRecord(*item));
    return array;
  }
};

template <>
struct JsonConverter<corvella::HXAtomicText> {
  static bool read(const nlohmann::json& v, corvella::HXAtomicText& out, HXError* error) {
    std::string text;
    if (!JsonConverter<std::string>::read(v, text, error)) return false;
    out.store(std::move(text));
    return true;
  }
  static std::optional<nlohmann::json> write(const corvella::HXAtomicText& v) {
    auto text = v.load();
    if (!text) return std::nullopt;
    return nlohmann::json(*text);
  }
};

}  // namespace corvella::platform
