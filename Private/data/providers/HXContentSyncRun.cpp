/*
 * Drives one synchronisation as a chain of reports. Starting a part hands it a closure that leads
 * to partDone, which counts the part, decides whether the run goes on and, if so, lets the next
 * stage start. Reports and the time limit can arrive on different threads, so the progress they
 * share is kept under one mutex, and whichever ends the run first takes the completion with it.
 */
#include "Private/data/providers/HXContentSyncRun.h"

#include "Private/data/datasets/HXDataSetCacheItem.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"

namespace corvella {

namespace {

constexpr char kInfoKey[] = "info";

HXError cancellation(std::string info) {
  return HXSDKError(HXErrorCode::SynchronisationCancelled, {{kInfoKey, info}});
}

}  // namespace

// An empty list is not the same as none: it still puts the key into the user info, with an empty
// list under it.
HXError HXDataLoadingError(const std::optional<std::vector<HXError>>& underlyingErrors) {
  HXUserInfo info;
  if (underlyingErrors) {
    std::vector<HXErrorPtr> list;
    for (const auto& error : *underlyingErrors) list.push_back(std::make_shared<const HXError>(error));
    info[HXSyncUnderlyingErrorKey] = std::move(list);
  }
  return HXSDKError(HXErrorCode::DataLoadingFailed, std::move(info));
}

HXContentSyncRun::HXContentSyncRun(std::string apiKey, bool offlineContentAtStart, Environment environment,
                                   Completion completion)
    : apiKey_(std::move(apiKey)),
      offlineContentAtStart_(offlineContentAtStart),
      environment_(std::move(environment)),
      completion_(std::move(completion)) {}

std::shared_ptr<HXContentSyncRun> HXContentSyncRun::start(std::string apiKey, bool offlineContentAtStart,
                                                          Parts parts, Environment environment,
                                                          Completion completion) {
  // The limit and the reporters need shared_from_this, which works once a shared_ptr owns the run,
  // so they are set up here and not in the constructor.
  std::shared_ptr<HXContentSyncRun> run(new HXContentSyncRun(std::move(apiKey), offlineContentAtStart,
                                                             std::move(environment), std::move(completion)));
  run->parts_ = std::move(parts);
  {
    // Armed before the first part starts, so a data set that does not report is also timed out.
    // The lock must be gone before startStage: an empty part reports on this very call, and
    // partDone takes the same mutex.
    platform::MutexLock lock(run->mutex_);
    run->armLimitLocked();
  }
  run->startStage(run->parts_.dataSet, 0, [run] {
    run->startStage(run->parts_.solution, kSolutionBit, [run] {
      run->startStage(run->parts_.defaultLocationSource, kDefaultLocationSourceBit);
      run->startStage(run->parts_.categories, kCategoriesBit);
      run->startStage(run->parts_.appData, kAppDataBit);
      run->startStage(run->parts_.userRoles, kUserRolesBit);
      run->startStage(run->parts_.routeNetwork, kRouteNetworkBit);
    });
  });
  return run;
}

// The closure owns the run, so the run lives as long as a part may still report, even if the
// caller drops the returned pointer. `next` runs after partDone has released the mutex, since it
// starts further parts that may report at once.
HXContentSyncRun::Report HXContentSyncRun::reporter(unsigned bit, std::function<void()> next) {
  return [self = shared_from_this(), bit, next = std::move(next)](std::optional<HXError> error) {
    if (self->partDone(bit, std::move(error)) && next) next();
  };
}

void HXContentSyncRun::startStage(const PartStart& start, unsigned bit, std::function<void()> next) {
  auto report = reporter(bit, std::move(next));
  if (start) {
    start(std::move(report));
  } else {
    report(std::nullopt);
  }
}

bool HXContentSyncRun::partDone(unsigned bit, std::optional<HXError> error) {
  // Both questions go to outside code, so they are asked before the mutex is taken. An unset
  // function counts as a changed key or as no network.
  const auto currentKey = environment_.currentAPIKey ? environment_.currentAPIKey() : std::nullopt;
  const bool keyUnchanged = currentKey == apiKey_;
  const bool reachable = environment_.networkReachable && environment_.networkReachable();
  platform::MutexLock lock(mutex_);
  // The data set's bit is 0 and would leave no trace in the mask, hence its own flag. A second
  // report of a part returns false, so its next stage is not started twice.
  const bool firstReport = bit == 0 ? !dataSetReported_ : (mask_ & bit) == 0;
  if (!firstReport) return false;
  if (bit == 0) dataSetReported_ = true;
  mask_ |= bit;

  // With a network the key alone decides. Without one, an unchanged key and no offline content at
  // the start gives false, and the run ends with the connectivity error.
  const bool goOn = reachable ? keyUnchanged : keyUnchanged && offlineContentAtStart_;
  if (!goOn) {
    if (!finished_) {
      if (!keyUnchanged) {
        errors_.push_back(cancellation("Synchronization was cancelled because the API key changed."));
      } else if (!offlineContentAtStart_) {
        errors_.push_back(
            cancellation("Synchronization was cancelled because of connectivity loss, and no offline content "
                         "was available."));
      }
      finishLocked(errors_.empty() ? std::nullopt : std::optional<HXError>(HXDataLoadingError(errors_)));
    }
    return false;
  }
  if (error) errors_.push_back(std::move(*error));
  if (mask_ == kAllParts) {
    finishLocked(errors_.empty() ? std::nullopt : std::optional<HXError>(HXDataLoadingError(errors_)));
  } else if (!finished_) {
    armLimitLocked();
  }
  return true;
}

// The first caller wins and later ones return. The completion is moved out and queued, so it does
// not run under the mutex.
void HXContentSyncRun::finishLocked(std::optional<HXError> error) {
  if (finished_) return;
  finished_ = true;
  limit_.cancel();
  if (!completion_) return;
  platform::DispatchQueue::main().async(
      [completion = std::move(completion_), error = std::move(error)] { completion(error); });
}

// Restarts the full wait. A repeated report returns from partDone earlier and does not extend it.
void HXContentSyncRun::armLimitLocked() {
  limit_.cancel();
  limit_ = platform::DelayedCall::schedule(platform::DispatchQueue::main(), kPartLimit,
                                           [self = shared_from_this()] { self->limitReached(); });
}

void HXContentSyncRun::limitReached() {
  platform::MutexLock lock(mutex_);
  // A report may have ended the run while this call waited for the mutex.
  if (finished_) return;
  errors_.push_back(
      cancellation("Synchronization was ended because " + openPartsLocked() + " did not report in time."));
  finishLocked(HXDataLoadingError(errors_));
}

// With the data set reported and a mask of 37 (32 + 4 + 1), this gives "the app data, the user
// roles, the route network".
std::string HXContentSyncRun::openPartsLocked() const {
  static const std::pair<unsigned, const char*> names[] = {
      {kSolutionBit, "the solution"},     {kDefaultLocationSourceBit, "the locations"},
      {kCategoriesBit, "the categories"}, {kAppDataBit, "the app data"},
      {kUserRolesBit, "the user roles"},  {kRouteNetworkBit, "the route network"}};
  std::string open = dataSetReported_ ? "" : "the data set";
  for (const auto& [bit, name] : names) {
    if (mask_ & bit) continue;
    open += open.empty() ? name : std::string(", ") + name;
  }
  return open;
}

unsigned HXContentSyncRun::mask() const {
  platform::MutexLock lock(mutex_);
  return mask_;
}

}  // namespace corvella
