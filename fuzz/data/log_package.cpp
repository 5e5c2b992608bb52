// Outside text in a usage-log package: the bytes, split at NUL bytes, become event names,
// domains and parameter values. Every package is written, and what is written is JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Private/data/logger/HXLogPackage.h"
#include "fuzz/fuzz_entry.h"
#include "platform/dispatch/clock.h"
#include "platform/json/json_parse.h"

CORVELLA_FUZZ_ENTRY(log_package) {
  using namespace corvella;
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else {
      texts.back().push_back(static_cast<char>(data[i]));
    }
  }
  // Each three texts are one event: its name, its domain and one parameter (the text as
  // both key and value).
  std::vector<HXLogEntry> entries;
  for (std::size_t i = 0; i < texts.size(); i += 3) {
    nlohmann::json parameters = nlohmann::json::object();
    if (i + 2 < texts.size()) parameters[texts[i + 2]] = texts[i + 2];
    entries.push_back(
        HXLogEntry::eventWithName(texts[i], i + 1 < texts.size() ? texts[i + 1] : std::string(), parameters));
  }
  HXLogPackage package(texts.front(), texts.back(), platform::clock().wallNow(), std::move(entries), "fuzz",
                       texts.size() > 1 ? texts[1] : std::string());
  const auto written = package.asData();
  if (!written || !platform::parseJson(*written)) __builtin_trap();  // every package is written as JSON
  return 0;
}
