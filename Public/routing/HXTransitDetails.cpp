/*
 * Ties the JSON keys of a transit step's details to the private members of the record types, one
 * table for each type. The tables nest through their members: details lead to a line, stops and
 * times, and a line leads to its agencies and vehicle. Each table is a function-local static,
 * built on the first call, once even when threads race for it, and then handed out by reference.
 */
#include "Public/routing/HXTransitDetails.h"

namespace corvella {

using platform::JsonMapping;
using platform::JsonRequired;

const JsonMapping<HXTransitAgency>& HXTransitAgency::jsonMapping() {
  static const JsonMapping<HXTransitAgency> mapping{
      {"name", &HXTransitAgency::name_},
      {"url", &HXTransitAgency::url_},
      {"phone", &HXTransitAgency::phone_},
  };
  return mapping;
}

const JsonMapping<HXTransitVehicle>& HXTransitVehicle::jsonMapping() {
  static const JsonMapping<HXTransitVehicle> mapping{
      {"name", &HXTransitVehicle::name_},
      {"type", &HXTransitVehicle::type_},
      {"icon", &HXTransitVehicle::icon_},
      {"local_icon", &HXTransitVehicle::local_icon_},
  };
  return mapping;
}

const JsonMapping<HXTransitLine>& HXTransitLine::jsonMapping() {
  // A key marked JsonRequired differs from the rest: the other members have an unset or null state
  // to stand for a missing value, while a vector has only the empty list.
  static const JsonMapping<HXTransitLine> mapping{
      {"name", &HXTransitLine::name_},
      {"short_name", &HXTransitLine::short_name_},
      {"color", &HXTransitLine::color_},
      {"agencies", &HXTransitLine::agencies_, JsonRequired},
      {"url", &HXTransitLine::url_},
      {"icon", &HXTransitLine::icon_},
      {"text_color", &HXTransitLine::text_color_},
      {"vehicle", &HXTransitLine::vehicle_},
  };
  return mapping;
}

const JsonMapping<HXTransitStop>& HXTransitStop::jsonMapping() {
  static const JsonMapping<HXTransitStop> mapping{
      {"name", &HXTransitStop::name_},
      {"location", &HXTransitStop::location_},
  };
  return mapping;
}

const JsonMapping<HXTransitTime>& HXTransitTime::jsonMapping() {
  static const JsonMapping<HXTransitTime> mapping{
      {"text", &HXTransitTime::text_},
      {"value", &HXTransitTime::value_},
      {"time_zone", &HXTransitTime::time_zone_},
  };
  return mapping;
}

const JsonMapping<HXTransitDetails>& HXTransitDetails::jsonMapping() {
  // Arrival and departure members share their types, so exchanging two of them here would still
  // compile and quietly swap the stops or times.
  static const JsonMapping<HXTransitDetails> mapping{
      {"line", &HXTransitDetails::line_},
      {"arrival_stop", &HXTransitDetails::arrival_stop_},
      {"departure_stop", &HXTransitDetails::departure_stop_},
      {"arrival_time", &HXTransitDetails::arrival_time_},
      {"departure_time", &HXTransitDetails::departure_time_},
      {"headsign", &HXTransitDetails::headsign_},
      {"headway", &HXTransitDetails::headway_},
      {"num_stops", &HXTransitDetails::num_stops_},
  };
  return mapping;
}

}  // namespace corvella
