/*
 * Checks a name's byte length first, then each byte against fixed ASCII ranges, so the locale
 * plays no part and non-ASCII characters are refused.
 */
#include "Private/data/caches/HXSafeFileName.h"

namespace corvella {

bool HXIsSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (char c : name) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '-' && c != '_' && c != '.' && c != '|') return false;
  }
  return true;
}

}  // namespace corvella
