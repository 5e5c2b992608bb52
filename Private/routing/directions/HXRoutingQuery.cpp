/*
 * Builds the text of query parts by encoding each value by itself and adding list separators
 * afterwards, so an entry cannot break up the query.
 */
#include "Private/routing/directions/HXRoutingQuery.h"

#include "platform/foundation/date_format.h"
#include "platform/net/url_text.h"

namespace corvella::HXRoutingQuery {

std::string value(std::string_view text) { return platform::percentEncodeQueryValue(text); }

std::string list(const std::vector<std::string>& entries, char separator) {
  const std::string_view separatorChar(&separator, 1);
  const std::string separatorText = platform::percentEncodeQueryValue(separatorChar);
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i) joined += separatorText;
    // The separator is passed along to be encoded inside the entry: "a|b" and "c" joined by "|"
    // give a%7Cb%7Cc.
    joined += platform::percentEncodeQueryValue(entries[i], separatorChar);
  }
  return joined;
}

std::string userRoleIds(const HXUserRoles& roles) {
  std::vector<std::string> ids;
  for (const auto& role : roles)
    if (role) ids.push_back(role->userRoleId());
  return list(ids, ',');
}

std::string isoDateString(platform::WallTime time) { return platform::iso8601String(time); }

}  // namespace corvella::HXRoutingQuery
