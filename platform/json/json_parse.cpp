#include "platform/json/json_parse.h"

#include <algorithm>
#include <vector>

namespace corvella::platform {
namespace {

using nlohmann::json;

// Builds the value through the library's own DOM builder, counting the nesting on the way;
// stops at the first level too deep or the first error.
class BoundedDomBuilder {
 public:
  BoundedDomBuilder(json& result, std::size_t maxDepth)
      : dom_(result, /*allow_exceptions=*/false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const std::string& text) {
    return dom_.number_float(value, text);
  }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool key(json::string_t& value) { return dom_.key(value); }
  bool start_object(std::size_t elements) { return enter() && dom_.start_object(elements); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) { return enter() && dom_.start_array(elements); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = JsonParseError{position, reasonOf(ex)};
    return false;
  }

  std::optional<JsonParseError> error() const { return error_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool enter() {
    if (++depth_ <= maxDepth_) return true;
    tooDeep_ = true;
    error_ = JsonParseError{0, "nesting deeper than " + std::to_string(maxDepth_) + " levels"};
    return false;
  }
  // The library's message without its "[json.exception.parse_error.101] " tag.
  static std::string reasonOf(const std::exception& ex) {
    std::string_view text = ex.what();
    if (text.starts_with('[')) {
      if (auto close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::optional<JsonParseError> error_;
};

// The byte just after the bracket that opens level `depth`, for a text known to get there;
// brackets inside strings do not count.
std::size_t positionOfDepth(std::string_view text, std::size_t depth) {
  std::size_t level = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++level == depth) return i + 1;
    } else if (c == ']' || c == '}') {
      --level;
    }
  }
  return text.size();
}

}  // namespace

std::string JsonParseError::description() const {
  return reason + " (at byte " + std::to_string(position) + ")";
}

std::optional<json> parseJson(std::string_view text, JsonParseError* error, std::size_t maxDepth) {
  json result;
  BoundedDomBuilder builder(result, maxDepth);
  bool parsed = false;
  try {
    parsed = json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const json::exception& ex) {
    // The builder reports its failures through parse_error(); this is a safety net.
    if (error) *error = JsonParseError{0, ex.what()};
    return std::nullopt;
  }
  if (parsed && !builder.error()) return result;
  if (error) {
    *error = builder.error().value_or(JsonParseError{0, "the text is not JSON"});
    // The library counts the end of the text as one more byte read.
    error->position =
        builder.tooDeep() ? positionOfDepth(text, maxDepth + 1) : std::min(error->position, text.size());
  }
  return std::nullopt;
}

std::size_t jsonDepth(const json& value) {
  // Iterative, so that measuring a value never needs more stack than the value is deep.
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *current) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace corvella::platform
