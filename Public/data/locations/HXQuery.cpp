/*
 * Turns the application's search settings into the record the core searches with, and into a text
 * for reading. Both conversions go through the getters, so unset values arrive as their defaults.
 * The core's query is built by value, so later changes to this object do not reach one already
 * made.
 */
#include "Public/data/locations/HXQuery.h"

#include <algorithm>
#include <cstdio>

#include "Private/data/locations/HXCoreGeometry.h"
#include "platform/foundation/text.h"

namespace corvella {

std::vector<std::string> HXQuery::queryProperties() const {
  return queryProperties_.value_or(std::vector<std::string>{"name", "externalId"});
}

void HXQuery::setQueryProperties(std::vector<std::string> properties) {
  // The match is exact and the place in the list is kept: {"name", "roomId"} becomes {"name",
  // "externalId"}, while "roomid" stays as it is. A list that already has "externalId" then holds
  // it twice.
  if (const auto roomId = std::find(properties.begin(), properties.end(), "roomId");
      roomId != properties.end())
    *roomId = "externalId";
  queryProperties_ = std::move(properties);
}

std::shared_ptr<HXPoint> HXQuery::near() const {
  // This const read can write near_, so the first crQuery() or debugDescription() may change the
  // object too. A null given to setNear() is replaced here as well, which is why callers
  // dereference the result without a check.
  if (!near_) near_ = std::make_shared<HXPoint>();
  return near_;
}

void HXQuery::addOrderingWithProperty(const std::string& property, bool ascending) {
  crOrdering_.push_back({property, ascending});
}

void HXQuery::setOrderingWithProperty(const std::string& property, bool ascending) {
  crOrdering_.clear();
  addOrderingWithProperty(property, ascending);
}

CRCommon::Query HXQuery::crQuery() const {
  CRCommon::Query query;
  for (const auto& property : queryProperties())
    query.queryProperties.push_back(platform::lowerAscii(property));
  query.query = this->query();
  const auto point = near();
  query.near = crGeometry(*point).position;
  // The point's z goes over separately as the altitude, beside the position.
  query.nearAltitude = crAltitude(point->z());
  query.ordering = crOrdering_;
  return query;
}

std::string HXQuery::debugDescription() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::vector<std::string> items;
  if (!query().empty()) items.push_back(" .query='" + query() + "'");
  items.push_back(near()->latLngString());
  const auto properties = queryProperties();
  if (!properties.empty()) {
    std::string joined;
    for (const auto& property : properties) joined += (joined.empty() ? "" : ", ") + property;
    items.push_back(" .queryProperties=[" + joined + "]");
  }
  std::string text = std::string("<HXQuery ") + address + ":";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "\n, " : "") + items[i];
  return text + "\n>";
}

}  // namespace corvella
