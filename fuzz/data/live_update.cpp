// Outside bytes as a live message from the broker: the first line is the topic it came on,
// the rest the message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Public/data/LiveData/HXAvailabilityLiveUpdate.h"
#include "Public/data/LiveData/HXCO2LiveUpdate.h"
#include "Public/data/LiveData/HXCountLiveUpdate.h"
#include "Public/data/LiveData/HXHumidityLiveUpdate.h"
#include "Public/data/LiveData/HXOccupancyLiveUpdate.h"
#include "Public/data/LiveData/HXPositionLiveUpdate.h"
#include "Public/data/LiveData/HXTemperatureLiveUpdate.h"
#include "fuzz/fuzz_entry.h"
#include "platform/json/json_parse.h"

CORVELLA_FUZZ_ENTRY(live_update) {
  using namespace corvella;
  // The bytes are copied with their size because they need not end in a zero and may contain some.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto newline = bytes.find('\n');
  // "a/b", a newline and "{}" give topic "a/b" and message "{}". Without a newline the whole input
  // is the topic and the message is empty.
  const std::string topic = bytes.substr(0, newline);
  const auto message = platform::parseJson(newline == std::string::npos ? "" : bytes.substr(newline + 1));
  // Input that does not parse, or that no update is made from, is an ordinary end of the run and
  // not a finding.
  if (!message) return 0;
  const auto update = HXLiveUpdate::liveUpdateWithDictionary(*message, topic);
  if (!update) return 0;
  // No level of a topic that was taken can widen or redirect it.
  const auto& t = *update->topic();
  // Levels the topic does not carry are skipped. A level that is present but not valid stops the
  // process, which makes the fuzzer report the input.
  for (const auto* level :
       {&t.venueId(), &t.buildingId(), &t.floorId(), &t.roomId(), &t.locationId(), &t.domainType()})
    if (*level && !HXLiveUpdateTopic::isValidLevel(**level)) __builtin_trap();
  (void)HXLiveUpdate::compareTimestamps(update->timestamp(), topic);
  // The update's actual class decides which of these getters run. Their results are dropped, since
  // the point is that reading the values must work for whatever message was accepted.
  if (auto u = std::dynamic_pointer_cast<HXAvailabilityLiveUpdate>(update)) (void)u->available();
  if (auto u = std::dynamic_pointer_cast<HXOccupancyLiveUpdate>(update))
    (void)(u->numberOfPeople() + u->capacity());
  if (auto u = std::dynamic_pointer_cast<HXPositionLiveUpdate>(update))
    (void)(u->position().latitude + u->floor());
  if (auto u = std::dynamic_pointer_cast<HXCountLiveUpdate>(update)) (void)u->count();
  if (auto u = std::dynamic_pointer_cast<HXTemperatureLiveUpdate>(update)) (void)u->temperature();
  if (auto u = std::dynamic_pointer_cast<HXCO2LiveUpdate>(update)) (void)u->co2Level();
  if (auto u = std::dynamic_pointer_cast<HXHumidityLiveUpdate>(update)) (void)u->relativeHumidity();
  return 0;
}
