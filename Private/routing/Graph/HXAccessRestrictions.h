#pragma once
// Access restrictions of route-graph nodes and edges: a node or edge with a non-empty list
// of restrictions may be used only with an access token (a user role's id) that the list
// holds.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvella {

// A restriction list, shared between a node or edge and its copies; none: unrestricted.
using HXRestrictions = std::shared_ptr<const std::vector<std::string>>;
using HXAccessTokens = std::set<std::string, std::less<>>;

// What a node or edge without a restriction list answers.
inline const HXRestrictions kUnrestricted;

// True when there is no restriction or the list is empty; otherwise whether one of the
// restrictions is among the tokens (none, or no tokens, open nothing).
bool hx_isAccessible(const HXRestrictions& restrictions, const std::optional<HXAccessTokens>& tokens);

// The same list, or lists of equal texts in the same order; none only equals none.
bool hx_sameRestrictions(const HXRestrictions& a, const HXRestrictions& b);

// The texts joined by ",".
std::string hx_commaSeparated(const std::vector<std::string>& restrictions);

}  // namespace corvella
