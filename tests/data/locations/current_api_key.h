#pragma once
// Tests of the core bridge run with an API key, so that a location index exists, and with
// the index's service hooks installed as the entry class installs them. Every test
// starts from empty indexes.
#include <optional>
#include <string>

#include "Private/data/locations/HXLocationSourceIndex.h"
#include "tests/data/services/test_services.h"

namespace corvella::testing {

class CurrentAPIKey {
 public:
  explicit CurrentAPIKey(std::string apiKey, std::optional<std::string> language = std::nullopt)
      : services_([apiKey, language](HXServices& services) {
          services.entryClass.apiKey = [apiKey] { return std::optional<std::string>(apiKey); };
          if (language) services.entryClass.language = [language] { return language; };
          services.locations = HXLocationSourceIndex::serviceHooks();
        }) {
    HXLocationSourceIndex::clearAll();
  }
  ~CurrentAPIKey() { HXLocationSourceIndex::clearAll(); }

  HXLocationSourceIndex& index() { return *HXLocationSourceIndex::current(); }

 private:
  ScopedServices services_;
};

}  // namespace corvella::testing
