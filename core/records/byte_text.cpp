#include "core/records/byte_text.h"

#include <algorithm>

namespace CRCommon {
namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), foldAscii);
  return lowered;
}

std::string& trim(std::string& text, std::string_view bytes) {
  const auto last = text.find_last_not_of(bytes);
  if (last == std::string::npos) {
    text.clear();
    return text;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(bytes));
  return text;
}

std::string_view trimEnd(std::string_view text, std::string_view bytes) {
  const auto last = text.find_last_not_of(bytes);
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

}  // namespace CRCommon
