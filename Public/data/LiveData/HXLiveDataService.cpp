/*
 * Fetches the solution's live-data details and hands the caller either an HXLiveDataInfo or an
 * error. Requests are started from a serial queue, but their answers are parsed in the HTTP
 * callback. The queue therefore orders the starts, not the completions.
 */
#include "Public/data/LiveData/HXLiveDataService.h"

#include <nlohmann/json.hpp>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/services/HXServices.h"
#include "platform/json/json_parse.h"
#include "platform/net/http.h"

namespace corvella {

const char* const HXLiveDataJSONErrorDomain = "com.corvella.livedata.json";

// The code is 1 for every reason, so only the description tells failures apart.
HXError HXLiveDataJSONError(const std::string& reason) {
  return HXError(HXLiveDataJSONErrorDomain, 1, {{platform::HXErrorDescriptionKey, reason}});
}

std::shared_ptr<HXLiveDataService> HXLiveDataService::sharedInstance() {
  static const auto instance = std::make_shared<HXLiveDataService>();
  return instance;
}

const std::shared_ptr<platform::DispatchQueue>& HXLiveDataService::sharedLiveDataServiceQueue() {
  static const auto queue = platform::DispatchQueue::makeSerial("com.corvella.sdk.HXLiveDataService");
  return queue;
}

void HXLiveDataService::getLiveDataInfo(Completion completion) {
  sharedLiveDataServiceQueue()->async([completion = std::move(completion)] {
    // The API key is read when the queued block runs, not when getLiveDataInfo is called.
    const std::string url =
        HXCRAPI::sharedInstance()->liveDataUrl("livedata/details", HXServices::currentAPIKey());
    HXDataProvider::dataWithContentsOfURL(
        url, std::nullopt, std::nullopt, true,
        [completion](std::optional<platform::Bytes> data, std::optional<HXError> error, auto) {
          // A request error wins over any data, and returning here keeps the completion to one
          // call.
          if (error) return completion(nullptr, std::move(error));
          platform::JsonParseError parseError;
          // Absent data is parsed as empty text, which is no JSON, so it ends in the error below.
          const auto json = platform::parseJson(
              data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size()) : "",
              &parseError);
          if (!json)
            return completion(nullptr, HXLiveDataJSONError("The live-data details are no JSON: " +
                                                           parseError.description()));
          completion(HXLiveDataInfo::newWithJsonDictionary(*json), std::nullopt);
        });
  });
}

}  // namespace corvella
