#pragma once
// The names of the live-data domain types: the seventh level of a live topic and the
// entries of the live-data service's list of active types.
#include <string>

#include "platform/foundation/export.h"

namespace corvella {

class CORVELLA_EXPORT HXLiveDomainType {
 public:
  HXLiveDomainType() = delete;
  static std::string occupancy() { return "occupancy"; }
  static std::string position() { return "position"; }
  static std::string availability() { return "availability"; }
  static std::string count() { return "count"; }
  static std::string temperature() { return "temperature"; }
  static std::string co2() { return "co2"; }
  static std::string humidity() { return "humidity"; }
};

}  // namespace corvella
