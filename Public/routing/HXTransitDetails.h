/*
 * Holds the transit part of a route step as a small tree of records: the details own a line, two
 * stops and two times, the line owns its agencies and vehicle, and a stop owns its coordinate. The
 * links are shared pointers, so a child handed out by a getter is the record's own object, and a
 * change made through it shows for every holder. Setters store what they are given without checks.
 * Each type publishes a static table through which its members are matched with JSON keys.
 */
#pragma once
// The transit details of a map vendor's transit step, carried as the vendor gives them.
// Every value is optional but a line's agencies.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/routing/HXRouteCoordinate.h"
#include "Public/routing/HXRouteRecord.h"
#include "platform/foundation/export.h"

namespace corvella {

// An unset optional and an empty string are different states here: setUrl("") leaves a value
// present, std::nullopt removes it.
class CORVELLA_EXPORT HXTransitAgency : public HXRouteRecord {
 public:
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> v) { url_ = std::move(v); }
  const std::optional<std::string>& phone() const { return phone_; }
  void setPhone(std::optional<std::string> v) { phone_ = std::move(v); }

  // A static member, because the table it returns points at the private fields. A new field needs
  // an entry there as well as its accessors, or the JSON side will not know it.
  static const platform::JsonMapping<HXTransitAgency>& jsonMapping();

 private:
  std::optional<std::string> name_, url_, phone_;
};

class CORVELLA_EXPORT HXTransitVehicle : public HXRouteRecord {
 public:
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  const std::optional<std::string>& type() const { return type_; }
  void setType(std::optional<std::string> v) { type_ = std::move(v); }
  const std::optional<std::string>& icon() const { return icon_; }
  void setIcon(std::optional<std::string> v) { icon_ = std::move(v); }
  const std::optional<std::string>& local_icon() const { return local_icon_; }
  // The underscores in this and similar names follow the JSON keys, here "local_icon".
  void setLocal_icon(std::optional<std::string> v) { local_icon_ = std::move(v); }

  static const platform::JsonMapping<HXTransitVehicle>& jsonMapping();

 private:
  std::optional<std::string> name_, type_, icon_, local_icon_;
};

// Combines plain texts with two kinds of child records, a list of agencies and a single vehicle.
// Copying the C++ object copies the pointers, so both copies would then share the same agencies
// and vehicle.
class CORVELLA_EXPORT HXTransitLine : public HXRouteRecord {
 public:
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  const std::optional<std::string>& short_name() const { return short_name_; }
  void setShort_name(std::optional<std::string> v) { short_name_ = std::move(v); }
  const std::optional<std::string>& color() const { return color_; }
  void setColor(std::optional<std::string> v) { color_ = std::move(v); }
  // Required in JSON.
  const std::vector<std::shared_ptr<HXTransitAgency>>& agencies() const { return agencies_; }
  // Replaces the whole list. The parameter is taken by value and moved in, so a caller that passes
  // its list with std::move avoids copying the pointers.
  void setAgencies(std::vector<std::shared_ptr<HXTransitAgency>> v) { agencies_ = std::move(v); }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> v) { url_ = std::move(v); }
  const std::optional<std::string>& icon() const { return icon_; }
  void setIcon(std::optional<std::string> v) { icon_ = std::move(v); }
  const std::optional<std::string>& text_color() const { return text_color_; }
  void setText_color(std::optional<std::string> v) { text_color_ = std::move(v); }
  // Null when no vehicle was set, so test it before use.
  const std::shared_ptr<HXTransitVehicle>& vehicle() const { return vehicle_; }
  void setVehicle(std::shared_ptr<HXTransitVehicle> v) { vehicle_ = std::move(v); }

  static const platform::JsonMapping<HXTransitLine>& jsonMapping();

 private:
  std::optional<std::string> name_, short_name_, color_;
  // Starts empty, so a line built in code without agencies looks the same as one given an empty
  // list.
  std::vector<std::shared_ptr<HXTransitAgency>> agencies_;
  std::optional<std::string> url_, icon_, text_color_;
  std::shared_ptr<HXTransitVehicle> vehicle_;
};

class CORVELLA_EXPORT HXTransitStop : public HXRouteRecord {
 public:
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> v) { name_ = std::move(v); }
  // Null until a coordinate is set; a stop can have a name and no place.
  const std::shared_ptr<HXRouteCoordinate>& location() const { return location_; }
  void setLocation(std::shared_ptr<HXRouteCoordinate> v) { location_ = std::move(v); }

  static const platform::JsonMapping<HXTransitStop>& jsonMapping();

 private:
  std::optional<std::string> name_;
  std::shared_ptr<HXRouteCoordinate> location_;
};

// The three members are set independently: a new value does not rewrite the text, so a caller that
// changes one must bring the others into line itself.
class CORVELLA_EXPORT HXTransitTime : public HXRouteRecord {
 public:
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> v) { text_ = std::move(v); }
  // Returned by value, as a number is cheap to copy; an unset value stays distinct from 0.
  std::optional<double> value() const { return value_; }
  void setValue(std::optional<double> v) { value_ = v; }
  const std::optional<std::string>& time_zone() const { return time_zone_; }
  void setTime_zone(std::optional<std::string> v) { time_zone_ = std::move(v); }

  static const platform::JsonMapping<HXTransitTime>& jsonMapping();

 private:
  std::optional<std::string> text_;
  std::optional<double> value_;
  std::optional<std::string> time_zone_;
};

// The root of the tree. Arrival and departure are separate members of the same types, and nothing
// here compares them or checks that one comes before the other.
class CORVELLA_EXPORT HXTransitDetails : public HXRouteRecord {
 public:
  // Null when the step has no line; the same holds for the stops and times below.
  const std::shared_ptr<HXTransitLine>& line() const { return line_; }
  void setLine(std::shared_ptr<HXTransitLine> v) { line_ = std::move(v); }
  const std::shared_ptr<HXTransitStop>& arrival_stop() const { return arrival_stop_; }
  void setArrival_stop(std::shared_ptr<HXTransitStop> v) { arrival_stop_ = std::move(v); }
  const std::shared_ptr<HXTransitStop>& departure_stop() const { return departure_stop_; }
  void setDeparture_stop(std::shared_ptr<HXTransitStop> v) { departure_stop_ = std::move(v); }
  const std::shared_ptr<HXTransitTime>& arrival_time() const { return arrival_time_; }
  void setArrival_time(std::shared_ptr<HXTransitTime> v) { arrival_time_ = std::move(v); }
  const std::shared_ptr<HXTransitTime>& departure_time() const { return departure_time_; }
  void setDeparture_time(std::shared_ptr<HXTransitTime> v) { departure_time_ = std::move(v); }
  const std::optional<std::string>& headsign() const { return headsign_; }
  void setHeadsign(std::optional<std::string> v) { headsign_ = std::move(v); }
  std::optional<double> headway() const { return headway_; }
  void setHeadway(std::optional<double> v) { headway_ = v; }
  // A double like the other numbers of these records, so a caller that needs a whole count must
  // convert it, after checking that it is set.
  std::optional<double> num_stops() const { return num_stops_; }
  void setNum_stops(std::optional<double> v) { num_stops_ = v; }

  // Passes the whole record to the helper for route records; the child types declare no copy() of
  // their own.
  std::shared_ptr<HXTransitDetails> copy() const { return hx_copyRouteRecord(*this); }
  static const platform::JsonMapping<HXTransitDetails>& jsonMapping();

 private:
  std::shared_ptr<HXTransitLine> line_;
  std::shared_ptr<HXTransitStop> arrival_stop_, departure_stop_;
  std::shared_ptr<HXTransitTime> arrival_time_, departure_time_;
  std::optional<std::string> headsign_;
  std::optional<double> headway_;
  std::optional<double> num_stops_;
};

}  // namespace corvella
