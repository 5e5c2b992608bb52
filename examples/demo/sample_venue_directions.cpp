#include "sample_venue_directions.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/geometry/HXPoint.h"
#include "Public/data/text/HXURLText.h"
#include "Public/routing/HXDirectionsService.h"
#include "platform/dispatch/main_loop.h"
#include "platform/net/url_text.h"
#include "platform/storage/file_system.h"
#include "sample_venue_locations.h"
#include "tests/support/loopback_server.h"

using namespace corvella;
using corvella::testing::LoopbackAnswer;
using corvella::testing::RecordedRequest;
using nlohmann::json;

namespace {

constexpr double kWalkingSpeed = 1.4;  // metres per second
const char* const kStreetAddress = "Universitetsparken 15";
const HXPoint kStreet(55.7835, 12.5160);

std::string queryValue(const RecordedRequest& request, const std::string& name) {
  const auto query = queryDictionary(request.target);
  const auto found = query.find(name);
  return found == query.end() ? std::string() : platform::percentDecode(found->second);
}

std::vector<std::shared_ptr<HXPoint>> points(const std::string& list) {
  std::vector<std::shared_ptr<HXPoint>> out;
  std::size_t begin = 0;
  for (std::size_t end;; begin = end + 1) {
    end = list.find('|', begin);
    out.push_back(HXPoint::parse(list.substr(begin, end == std::string::npos ? end : end - begin)));
    if (end == std::string::npos) return out;
  }
}

json property(double value, const std::string& unit) {
  return {{"value", std::round(value)}, {"text", std::to_string(std::lround(value)) + " " + unit}};
}

// Walking times along the straight line, for the vendor's and the backend's matrices alike.
LoopbackAnswer matrix(const RecordedRequest& request) {
  json rows = json::array();
  for (const auto& from : points(queryValue(request, "origins"))) {
    json elements = json::array();
    for (const auto& to : points(queryValue(request, "destinations"))) {
      const double metres = from && to ? from->distanceTo(*to) : 0;
      elements.push_back({{"status", "OK"},
                          {"distance", property(metres, "m")},
                          {"duration", property(metres / kWalkingSpeed, "s")}});
    }
    rows.push_back({{"elements", elements}});
  }
  return LoopbackAnswer::ok(json({{"status", "OK"},
                                  {"origin_addresses", json::array()},
                                  {"destination_addresses", json::array()},
                                  {"rows", rows}})
                                .dump());
}

// The street part: along the street, then up to the venue's entrance.
LoopbackAnswer streetRoute(const RecordedRequest& request) {
  const auto from = HXPoint::parse(queryValue(request, "origin"));
  const auto to = HXPoint::parse(queryValue(request, "destination"));
  if (!from || !to) return LoopbackAnswer::ok(R"({"status":"INVALID_REQUEST","routes":[]})");
  const HXPoint corner(from->lat(), to->lng());
  const auto at = [](const HXPoint& p) { return json{{"lat", p.lat()}, {"lng", p.lng()}}; };
  const auto step = [&](const HXPoint& a, const HXPoint& b, const char* text) {
    const double metres = a.distanceTo(b);
    return json{{"travel_mode", "WALKING"},
                {"start_location", at(a)},
                {"end_location", at(b)},
                {"distance", property(metres, "m")},
                {"duration", property(metres / kWalkingSpeed, "s")},
                {"html_instructions", text}};
  };
  const double metres = from->distanceTo(corner) + corner.distanceTo(*to);
  const json leg = {
      {"steps", {step(*from, corner, "Head east"), step(corner, *to, "Turn left towards the entrance")}},
      {"start_location", at(*from)},
      {"end_location", at(*to)},
      {"start_address", kStreetAddress},
      {"distance", property(metres, "m")},
      {"duration", property(metres / kWalkingSpeed, "s")}};
  return LoopbackAnswer::ok(
      json({{"status", "OK"}, {"routes", {{{"legs", {leg}}, {"summary", "street"}}}}}).dump());
}

std::string solutionIdOf(const std::filesystem::path& resources) {
  const auto text = platform::fsx::readFile(resources / "res" / "cr_sync_solutionid.json");
  const auto document = json::parse(text.value_or("{}"), nullptr, false);
  return document.is_object() ? document.value("solutionId", "") : "";
}

std::shared_ptr<HXLocation> libraryOf(const std::filesystem::path& resources) {
  HXError error;
  const auto venue = loadSampleVenueLocations(resources, "en", error);
  if (!venue) return nullptr;
  for (const auto& [id, location] : venue->locationsByCoreId)
    if (location->type() == "Library") return location;
  return nullptr;
}

void printRoute(const HXRoute& route) {
  std::size_t number = 0;
  for (const auto& leg : route.legs()) {
    if (!leg) continue;
    // Only the map vendor's legs have a street address; an own leg starts at an entry point,
    // which may have a label.
    std::string from = leg->start_address().value_or("");
    if (from.empty() && leg->start_location()) from = leg->start_location()->label().value_or("");
    std::printf("  Leg %zu (%s): %s%.0f m, %.0f s\n", ++number,
                leg->routeLegType() == HXRouteLegTypeMapVendor ? "map vendor" : "own routing",
                from.empty() ? "" : ("from " + from + ", ").c_str(), leg->distance().value_or(0),
                leg->duration().value_or(0));
    for (const auto& step : leg->steps()) {
      if (!step) continue;
      std::printf("    %-9s %6.0f m  %s\n", step->travel_mode().value_or("-").c_str(),
                  step->distance().value_or(0), step->html_instructions().value_or("").c_str());
    }
  }
}

}  // namespace

void printSampleVenueHybridRoute(const std::filesystem::path& resources) {
  const auto library = libraryOf(resources);
  const auto solutionId = solutionIdOf(resources);
  if (!library || solutionId.empty()) {
    std::printf("Directions: the sample venue cannot be read\n");
    return;
  }
  testing::LoopbackServer services;
  services.answer("GET", "/maps/api/distancematrix/json", matrix);
  services.answer("GET", "/maps/api/directions/json", streetRoute);
  services.answer("GET", "/" + solutionId + "/api/distancematrix/all", matrix);
  // The bundled route network is current.
  services.answer("GET", "/sync/graph", LoopbackAnswer::withStatus(304));

  HXServices installed = *HXServices::current();
  HXServices withLoopback = installed;
  withLoopback.entryClass.googleApiKey = [] { return std::optional<std::string>("demo-vendor-key"); };
  withLoopback.backend.loopbackBackendsAllowed = true;
  std::string base = services.baseUrl();
  base.pop_back();
  withLoopback.backend.endpoints.mapVendorUrl = base;
  HXServices::install(std::move(withLoopback));
  auto api = HXCRAPI::sharedInstance();
  api->setSessionToken("demo-session");
  api->setUseFixedBackendUrl(false);
  api->setCurrentBaseUrl(services.baseUrl());

  HXDirectionsService directions;
  directions.setSolutionId(solutionId);
  directions.setRequestTimeout(std::chrono::seconds(20));
  struct Answer {
    bool done = false;
    std::shared_ptr<HXRoute> route;
    std::optional<HXError> error;
  };
  const auto answer = std::make_shared<Answer>();
  directions.routingFrom(HXLocation::initWithPoint(kStreet, kStreetAddress), library, "walking", std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt,
                         [answer](std::shared_ptr<HXRoute> route, std::optional<HXError> error) {
                           *answer = {true, std::move(route), std::move(error)};
                         });
  // The request answers within its time-out.
  platform::MainLoop::instance().runUntil([answer] { return answer->done; }, std::chrono::seconds(30));
  const auto& [done, route, error] = *answer;

  std::printf("Directions from %s to the %s:\n", kStreetAddress, library->name().c_str());
  if (route) {
    printRoute(*route);
  } else {
    // Without an on-device routing service the part inside the venue asks the backend,
    // which the loopback stand-in does not answer.
    std::printf("  no route: %s\n", error ? error->description().c_str() : "no answer");
  }
  HXServices::install(std::move(installed));
}
