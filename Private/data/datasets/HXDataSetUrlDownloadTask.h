#pragma once
// Fetches one URL of a data set into its file. A file fetched less than `maxAge` ago that
// carries no "last-modified" attribute is not asked for again; otherwise the download is
// conditional (the given If-Modified-Since date, else the file's own last-modified).
// 2xx: the file was replaced and the installed services' memory cache forgets the URL
// (Finished); 304: nothing changed (Finished); any other answer, or a failure: Failed
// with the error. The task ends on the thread of the HTTP answer.
#include <memory>
#include <optional>
#include <string>

#include "Private/data/datasets/HXDataSetCacheTask.h"
#include "platform/net/http.h"

namespace corvella {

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
  mutable std::mutex resultMutex_;
  bool didUpdateTargetFile_ = false;
  std::optional<platform::HttpResponse> urlResponse_;
};

}  // namespace corvella
