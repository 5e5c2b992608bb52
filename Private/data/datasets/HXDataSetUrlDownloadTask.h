#pragma once
// Fetches one URL of a data set into its file. A file fetched less than `maxAge` ago that
// carries no "last-modified" attribute is not asked for again; otherwise the download is
// conditional (the given If-Modified-Since date, else the file's own last-modified).
// 2xx: the file was replaced and the installed services' memory cache forgets the URL
// (Finished); 304: nothing changed (Finished); any other answer, or a failure: Failed
// with the error. The task ends on the thread of the HTTP answer.
//
// A download may take as long in all as its expected size needs at the slowest rate still
// taken for progress, and never less than a floor: a server that keeps sending a byte now
// and then cannot hold a synchronisation for ever. Past that the task fails with a
// time-out error that says so.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "platform/foundation/mutex.h"
#include "platform/net/http.h"

namespace corvella {

// The whole-transfer limit of a download: `floor`, or the expected size at
// `minimumBytesPerSecond`, whichever is longer.
struct HXDownloadTimeLimit {
  std::chrono::milliseconds floor{std::chrono::minutes(5)};
  std::uint64_t minimumBytesPerSecond = 16 * 1024;

  std::chrono::milliseconds forExpectedSize(std::int64_t bytes) const;
};

class HXDataSetUrlDownloadTask : public HXDataSetCacheTask {
 public:
  static std::shared_ptr<HXDataSetUrlDownloadTask> newWithOwner(const std::shared_ptr<void>& owner,
                                                                std::string url, std::string targetFilePath,
                                                                std::optional<Date> ifModifiedSince,
                                                                std::optional<double> maxAge);
  // Priority 2; named "Fetch <url>", with " (since <date>)" when a date is given.
  HXDataSetUrlDownloadTask(const std::shared_ptr<void>& owner, std::string url, std::string targetFilePath,
                           std::optional<Date> ifModifiedSince, std::optional<double> maxAge);

  const std::string& url() const { return url_; }
  const std::string& targetFilePath() const { return targetFilePath_; }
  const std::optional<Date>& ifModifiedSince() const { return ifModifiedSince_; }
  const std::optional<double>& maxAge() const { return maxAge_; }
  // The bytes the download is expected to bring (0: unknown) and the limit that turns it
  // into the transfer's time limit; set before the task starts.
  void setExpectedSize(std::int64_t bytes) { expectedSize_ = bytes; }
  std::int64_t expectedSize() const { return expectedSize_; }
  void setTimeLimit(const HXDownloadTimeLimit& limit) { timeLimit_ = limit; }
  const HXDownloadTimeLimit& timeLimit() const { return timeLimit_; }
  bool didUpdateTargetFile() const;
  std::optional<platform::HttpResponse> urlResponse() const;

 protected:
  void executeWork() override;
  std::string className() const override { return "HXDataSetUrlDownloadTask"; }

 private:
  bool isFreshEnough() const;
  void downloadFinished(std::optional<HXError> error, std::optional<platform::HttpResponse> response);

  const std::string url_;
  const std::string targetFilePath_;
  const std::optional<Date> ifModifiedSince_;
  const std::optional<double> maxAge_;
  std::int64_t expectedSize_ = 0;
  HXDownloadTimeLimit timeLimit_;
  mutable platform::Mutex resultMutex_;  // didUpdateTargetFile_, urlResponse_
  bool didUpdateTargetFile_ CORVELLA_GUARDED_BY(resultMutex_) = false;
  std::optional<platform::HttpResponse> urlResponse_ CORVELLA_GUARDED_BY(resultMutex_);
};

}  // namespace corvella
