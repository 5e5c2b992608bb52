#pragma once
// The query parts the routing requests share. Every value from outside is percent-encoded
// on its own, so that a graph id, a way to avoid or a role id holding "&", "=", "+" or "?"
// stays one value; the separators of a list are written by the list, never taken from
// its entries.
#include <string>
#include <string_view>
#include <vector>

#include "Public/routing/HXRoutingServiceInterface.h"
#include "platform/dispatch/clock.h"

namespace corvella::HXRoutingQuery {

// One value: what a query may hold stays readable (so "," and "/"), the rest is encoded.
std::string value(std::string_view text);

// Entries joined by `separator` (itself encoded when a query cannot hold it as it is: "|"
// becomes %7C); inside an entry the separator is encoded, so it never splits one.
std::string list(const std::vector<std::string>& entries, char separator);

// The ids of the roles, joined by ",".
std::string userRoleIds(const HXUserRoles& roles);

// The date text of a departure or arrival time: "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string isoDateString(platform::WallTime time);

}  // namespace corvella::HXRoutingQuery
