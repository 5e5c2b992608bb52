#pragma once
// One content synchronisation of the entry class: the data set first, then the solution,
// then the default location source, categories, app data, user roles and the route
// network together. Each part reports once (any thread); the run collects the errors in
// arrival order and answers its completion exactly once, on the main queue:
// - with no error, or a 101610 listing the errors, when every part has reported;
// - at the first report after the API key changed, with a 101610 whose list ends with a
//   101600 saying so;
// - at the first report while the network is unreachable and no offline content existed
//   at the start, with a 101610 whose list ends with the connectivity 101600;
// - when no part has reported for kPartLimit while parts are still open, with a 101610
//   whose list ends with a 101600 naming those parts.
// Reports after the answer are counted but change nothing the application sees.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Public/data/base/HXError.h"
#include "platform/dispatch/clock.h"
#include "platform/dispatch/delayed_call.h"
#include "platform/foundation/mutex.h"

namespace corvella {

// The 101610 of a synchronisation: the errors under "syncContent::underlyingError" (no
// user info without a list).
HXError HXDataLoadingError(const std::optional<std::vector<HXError>>& underlyingErrors);

class HXContentSyncRun : public std::enable_shared_from_this<HXContentSyncRun> {
 public:
  using Completion = std::function<void(std::optional<HXError>)>;
  // A part's single report: its error or none.
  using Report = std::function<void(std::optional<HXError>)>;
  using PartStart = std::function<void(Report)>;

  // The bits of the parts; the data set has none.
  static constexpr unsigned kDefaultLocationSourceBit = 1;
  static constexpr unsigned kAppDataBit = 2;
  static constexpr unsigned kCategoriesBit = 4;
  static constexpr unsigned kRouteNetworkBit = 8;
  static constexpr unsigned kUserRolesBit = 16;
  static constexpr unsigned kSolutionBit = 32;
  static constexpr unsigned kAllParts = 63;
  // The longest the run waits for the next report while parts are open.
  static constexpr platform::Duration kPartLimit = std::chrono::minutes(15);

  // How each part starts; an empty one reports at once with no error.
  struct Parts {
    PartStart dataSet;
    PartStart solution;
    PartStart defaultLocationSource;
    PartStart categories;
    PartStart appData;
    PartStart userRoles;
    PartStart routeNetwork;
  };
  // What the run asks of its surroundings at each report.
  struct Environment {
    std::function<std::optional<std::string>()> currentAPIKey;
    std::function<bool()> networkReachable;
  };

  // Starts a run for `apiKey`; `offlineContentAtStart` is the offline-data flag now.
  static std::shared_ptr<HXContentSyncRun> start(std::string apiKey, bool offlineContentAtStart, Parts parts,
                                                 Environment environment, Completion completion);

  // Whether the run goes on after this report (the cancel test); counts the part.
  bool partDone(unsigned bit, std::optional<HXError> error);
  unsigned mask() const;

 private:
  HXContentSyncRun(std::string apiKey, bool offlineContentAtStart, Environment environment,
                   Completion completion);
  Report reporter(unsigned bit, std::function<void()> next = {});
  void startStage(const PartStart& start, unsigned bit, std::function<void()> next = {});
  void finishLocked(std::optional<HXError> error) CORVELLA_REQUIRES(mutex_);
  void armLimitLocked() CORVELLA_REQUIRES(mutex_);
  void limitReached();
  std::string openPartsLocked() const CORVELLA_REQUIRES(mutex_);

  const std::string apiKey_;
  const bool offlineContentAtStart_;
  const Environment environment_;
  Parts parts_;
  mutable platform::Mutex mutex_;  // mask_, dataSetReported_, errors_, finished_, completion_
  unsigned mask_ CORVELLA_GUARDED_BY(mutex_) = 0;
  bool dataSetReported_ CORVELLA_GUARDED_BY(mutex_) = false;
  std::vector<HXError> errors_ CORVELLA_GUARDED_BY(mutex_);
  bool finished_ CORVELLA_GUARDED_BY(mutex_) = false;
  Completion completion_ CORVELLA_GUARDED_BY(mutex_);
  platform::DelayedCall limit_;
};

}  // namespace corvella
