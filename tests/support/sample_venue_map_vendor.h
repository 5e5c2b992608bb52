#pragma once
// The map vendor's two answers the directions to the sample venue need, as its loopback
// backend serves them (walking only, and no geocoding: legs carry no street address):
// distance matrices with the walking time along the straight line, and directions along
// the street east or west, then north or south up to the destination.
#include <map>
#include <string>

namespace corvella::testing {

// The matrix for the query's "origins" and "destinations" ("lat,lng" or "lat,lng,floor"
// texts joined by "|");
// an element whose ends do not parse has the status "NOT_FOUND".
std::string walkingDistanceMatrixJson(const std::map<std::string, std::string>& query);

// The route from the query's "origin" to its "destination" ("lat,lng"); "INVALID_REQUEST"
// without routes when either does not parse.
std::string streetDirectionsJson(const std::map<std::string, std::string>& query);

}  // namespace corvella::testing
