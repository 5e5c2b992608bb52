/*
 * Builds the read and write function pairs that the JSON mapping applies to record fields. Reading
 * text turns escaped line breaks into real ones, while writing emits the text as held, without
 * restoring the backslash. The object and array conversions only check the kind of value and copy
 * it.
 */
#include "Private/data/text/HXRecordText.h"

#include "platform/json/json_mapping.h"

namespace corvella {

using corvella::platform::JsonConversion;
using corvella::platform::JsonConverter;

std::string HXTextWithLineBreaks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The four characters A, backslash, n, B become three. A backslash at the very end has no
    // successor and is copied. With two backslashes before an n, the first is copied and the
    // second forms the pair.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

JsonConversion<std::string> HXLineBreakTextConversion() {
  return {[](const nlohmann::json& value, std::string& out) {
            if (!JsonConverter<std::string>::read(value, out, nullptr)) return false;
            out = HXTextWithLineBreaks(std::move(out));
            return true;
          },
          [](const std::string& text) { return nlohmann::json(text); }};
}

JsonConversion<std::optional<std::string>> HXOptionalLineBreakTextConversion() {
  return {
      [](const nlohmann::json& value, std::optional<std::string>& out) {
        // Reading into a local leaves out untouched when the value does not convert. In the other
        // direction, an empty optional is written as JSON null.
        std::string text;
        if (!JsonConverter<std::string>::read(value, text, nullptr)) return false;
        out = HXTextWithLineBreaks(std::move(text));
        return true;
      },
      [](const std::optional<std::string>& text) { return text ? nlohmann::json(*text) : nlohmann::json(); }};
}

JsonConversion<std::optional<nlohmann::json>> HXJsonObjectConversion() {
  return {[](const nlohmann::json& value, std::optional<nlohmann::json>& out) {
            // JSON null is not an object, so it is refused here although the writer produces it
            // for an empty optional.
            if (!value.is_object()) return false;
            out = value;
            return true;
          },
          [](const std::optional<nlohmann::json>& value) { return value ? *value : nlohmann::json(); }};
}

JsonConversion<nlohmann::json> HXJsonArrayConversion() {
  return {[](const nlohmann::json& value, nlohmann::json& out) {
            if (!value.is_array()) return false;
            out = value;
            return true;
          },
          [](const nlohmann::json& value) { return value; }};
}

}  // namespace corvella
