#pragma once
// The sample venue in the exact JSON of the backend's sync answers, per language, and the
// manifest of what the generator wrote.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "venue_plan.h"

namespace sample_venue {

struct SampleIdentity {
  std::string solutionId;
  std::int64_t timestamp = 0;  // when the content was "taken from the backend", seconds since 1970
};

// Sync endpoint ("solutions", "venues", ...) to its answer in one language.
using SyncAnswers = std::map<std::string, nlohmann::json>;

SyncAnswers syncAnswers(const PlannedVenue& venue, const SampleIdentity& identity,
                        const std::string& language);

// The generator's own counts, which tests compare with what the SDK reads.
nlohmann::json manifest(const PlannedVenue& venue, const SampleIdentity& identity, std::uint64_t seed,
                        const std::vector<std::string>& languages);

}  // namespace sample_venue
