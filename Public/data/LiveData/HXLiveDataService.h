#pragma once
// The live-data REST service's details of the solution: which domain types are active.
// One instance per process; requests run on its own serial queue.
#include <functional>
#include <memory>
#include <optional>

#include "Public/data/LiveData/HXLiveDataInfo.h"
#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/export.h"

namespace corvella {

// The domain of the errors for answers of the live-data services that are not readable
// JSON; the description says why.
CORVELLA_EXPORT extern const char* const HXLiveDataJSONErrorDomain;
// An error of that domain for a reader's reason.
CORVELLA_EXPORT HXError HXLiveDataJSONError(const std::string& reason);

class CORVELLA_EXPORT HXLiveDataService {
 public:
  using Completion = std::function<void(std::shared_ptr<HXLiveDataInfo>, std::optional<HXError>)>;

  static std::shared_ptr<HXLiveDataService> sharedInstance();
  static const std::shared_ptr<platform::DispatchQueue>& sharedLiveDataServiceQueue();

  // GET "<live-data service>/api/livedata/details/<API key>" (waiting for the session),
  // answered once on the HTTP layer's callback queue: the details, or the request's error,
  // or the error of an answer that is no JSON.
  void getLiveDataInfo(Completion completion);
};

}  // namespace corvella
