/*
 * Implements the typed readers of an error's user info and the text form of an error.
 * description() and describeValue() call each other, so errors nested in the user info are written
 * out in full, to any depth.
 */
#include "platform/foundation/error.h"

#include <sstream>

namespace corvella::platform {

const char* const HXURLErrorDomain = "HXURLErrorDomain";

std::optional<std::string> HXError::stringInfo(const std::string& key) const {
  auto it = userInfo.find(key);
  if (it == userInfo.end()) return std::nullopt;
  // The type must match exactly, with no conversion: a number stored under the key gives nullopt
  // here, just as a bool does in integerInfo().
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::nullopt;
}

std::optional<std::int64_t> HXError::integerInfo(const std::string& key) const {
  auto it = userInfo.find(key);
  if (it == userInfo.end()) return std::nullopt;
  if (auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
  return std::nullopt;
}

HXErrorPtr HXError::errorInfo(const std::string& key) const {
  auto it = userInfo.find(key);
  if (it == userInfo.end()) return nullptr;
  // A stored null pointer is returned as it is, so callers cannot tell it from an absent key.
  if (auto* e = std::get_if<HXErrorPtr>(&it->second)) return *e;
  return nullptr;
}

namespace {
void describeValue(std::ostream& out, const HXUserInfoValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The branch is chosen at compile time, which is needed because the vectors have no stream
        // operator. An alternative added to HXUserInfoValue without its own branch lands in the
        // last one and must be streamable.
        if constexpr (std::is_same_v<T, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, HXErrorPtr>) {
          out << (v ? v->description() : "null");
        } else if constexpr (std::is_same_v<T, std::vector<HXErrorPtr>>) {
          out << "[";
          for (size_t i = 0; i < v.size(); ++i)
            out << (i ? ", " : "") << (v[i] ? v[i]->description() : "null");
          out << "]";
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          out << "[";
          for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i];
          out << "]";
        } else {
          out << v;
        }
      },
      value);
}
}  // namespace

std::string HXError::description() const {
  std::ostringstream out;
  out << domain << " " << code;
  if (!userInfo.empty()) {
    out << " {";
    bool first = true;
    // The map iterates in key order, so equal contents give equal text, for example "D 5 {a: 1, b:
    // true}".
    for (const auto& [key, value] : userInfo) {
      out << (first ? "" : ", ") << key << ": ";
      describeValue(out, value);
      first = false;
    }
    out << "}";
  }
  return out.str();
}

}  // namespace corvella::platform
