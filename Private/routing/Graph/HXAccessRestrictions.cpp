/*
 * Decides whether access tokens open a restriction list, compares such lists and joins their
 * texts.
 */
#include "Private/routing/Graph/HXAccessRestrictions.h"

namespace corvella {

bool hx_isAccessible(const HXRestrictions& restrictions, const std::optional<HXAccessTokens>& tokens) {
  if (!restrictions || restrictions->empty()) return true;
  // Tested after the list, so unrestricted elements stay open to users without tokens.
  if (!tokens) return false;
  for (const auto& restriction : *restrictions)
    if (tokens->contains(restriction)) return true;
  return false;
}

bool hx_sameRestrictions(const HXRestrictions& a, const HXRestrictions& b) {
  // Equal pointers, including two empty ones, settle the answer without comparing texts.
  return a == b || (a && b && *a == *b);
}

std::string hx_commaSeparated(const std::vector<std::string>& restrictions) {
  std::string text;
  for (std::size_t i = 0; i < restrictions.size(); ++i) text += (i > 0 ? "," : "") + restrictions[i];
  return text;
}

}  // namespace corvella
