/*
 * Cuts listed bytes off a text's ends, in place or as a view into the caller's bytes.
 */
#include "core/records/byte_text.h"

namespace CRCommon {

std::string& trim(std::string& text, std::string_view bytes) {
  const auto last = text.find_last_not_of(bytes);
  if (last == std::string::npos) {
    text.clear();
    return text;
  }
  text.erase(last + 1);
  // A byte outside the set remains here, so this search cannot return npos.
  text.erase(0, text.find_first_not_of(bytes));
  return text;
}

std::string_view trimEnd(std::string_view text, std::string_view bytes) {
  const auto last = text.find_last_not_of(bytes);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace CRCommon
