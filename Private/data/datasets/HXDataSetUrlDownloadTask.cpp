/*
 * Runs one download as a task that ends asynchronously. executeWork settles the task at once when
 * the file is fresh enough or the address unusable; otherwise it starts the request and returns
 * with the task still executing, and downloadFinished later records the answer and sets the final
 * status. The response and the replaced flag are shared between threads under resultMutex_.
 */
#include "Private/data/datasets/HXDataSetUrlDownloadTask.h"

#include <algorithm>

#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/caches/HXFileCacheAttributes.h"
#include "Private/data/caches/HXMemoryCache.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/text/HXURLText.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/mutex.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace {

// Without this, a lookup by URL could go on returning the object cached from the file's previous
// content.
void forgetInMemoryCache(const std::string& url) {
  if (const auto cache = HXServices::current()->content.memoryCache)
    cache->removeObjectForKey(HXMemoryCache::cacheKeyForUrl(url));
}

std::string taskName(const std::string& url, const std::optional<platform::WallTime>& since) {
  std::string name = "Fetch " + url;
  if (since) name += " (since " + platform::httpDateString(*since) + ")";
  return name;
}

}  // namespace

std::chrono::milliseconds HXDownloadTimeLimit::forExpectedSize(std::int64_t bytes) const {
  // An unknown or negative size gets the floor, and so does a rate of zero, which would otherwise
  // be a divisor below.
  if (bytes <= 0 || minimumBytesPerSecond == 0) return floor;
  // In whole seconds, rounded up; no estimate can make the limit overflow.
  const auto seconds = std::min<std::uint64_t>(
      (static_cast<std::uint64_t>(bytes) + minimumBytesPerSecond - 1) / minimumBytesPerSecond,
      std::uint64_t{1} << 32);
  // With the defaults, 100 MiB takes 104857600 / 16384 = 6400 s, which exceeds the floor of 300 s;
  // 1 MiB would take 64 s and so gets the floor.
  return std::max(floor, std::chrono::milliseconds(std::chrono::seconds(seconds)));
}

std::shared_ptr<HXDataSetUrlDownloadTask> HXDataSetUrlDownloadTask::newWithOwner(
    const std::shared_ptr<void>& owner, std::string url, std::string targetFilePath,
    std::optional<Date> ifModifiedSince, std::optional<double> maxAge) {
  return std::make_shared<HXDataSetUrlDownloadTask>(owner, std::move(url), std::move(targetFilePath),
                                                    ifModifiedSince, maxAge);
}

HXDataSetUrlDownloadTask::HXDataSetUrlDownloadTask(const std::shared_ptr<void>& owner, std::string url,
                                                   std::string targetFilePath,
                                                   std::optional<Date> ifModifiedSince,
                                                   std::optional<double> maxAge)
    : HXDataSetCacheTask(owner),
      url_(std::move(url)),
      targetFilePath_(std::move(targetFilePath)),
      ifModifiedSince_(ifModifiedSince),
      maxAge_(maxAge) {
  setPriority(2);
  setName(taskName(url_, ifModifiedSince_));
}

// Stays false after a 304, a failure or a skipped request, but can be true for a task cancelled
// while its download was completing.
bool HXDataSetUrlDownloadTask::didUpdateTargetFile() const {
  platform::MutexLock lock(resultMutex_);
  return didUpdateTargetFile_;
}

std::optional<platform::HttpResponse> HXDataSetUrlDownloadTask::urlResponse() const {
  platform::MutexLock lock(resultMutex_);
  return urlResponse_;
}

// A file without a server date that was fetched less than maxAge ago needs no request.
bool HXDataSetUrlDownloadTask::isFreshEnough() const {
  // A file with a server date is asked for however recently it was fetched, since a conditional
  // request can confirm it.
  if (!maxAge_ || !platform::fsx::exists(targetFilePath_) || xattr_lastModified(targetFilePath_))
    return false;
  auto fetched = xattr_downloadDate(targetFilePath_);
  if (!fetched) return false;
  // maxAge counts seconds and may have a fraction: fetched at 12:00:00 with 90.5, the file expires
  // at 12:01:30.5, and at that very moment it is already stale.
  const auto expires = *fetched + std::chrono::duration_cast<platform::WallTime::duration>(
                                      std::chrono::duration<double>(*maxAge_));
  return expires > platform::clock().wallNow();
}

void HXDataSetUrlDownloadTask::executeWork() {
  if (isFreshEnough()) {
    setStatus(HXDataSetCacheTaskStatus::Finished);
    return;
  }
  // Only the request uses the encoded form; url_ stays as given because it is also the key in the
  // memory cache.
  auto encoded = URLByPercentEncodingPath(url_);
  if (!encoded) {
    setError(platform::urlError(HXURLError::BadURL, url_, "not a valid URL"));
    setStatus(HXDataSetCacheTaskStatus::Failed);
    return;
  }
  // Parsed once here and carried to the credential check and the stored file's attributes.
  const auto url = platform::Url::parse(*encoded);
  if (!url) {
    setError(platform::urlError(HXURLError::UnsupportedURL, *encoded, platform::Url::whyRefused(*encoded)));
    setStatus(HXDataSetCacheTaskStatus::Failed);
    return;
  }
  // The callback holds the task weakly, so a pending request does not keep it alive; an answer for
  // a task that is gone is dropped.
  std::weak_ptr<HXDataSetUrlDownloadTask> weak =
      std::static_pointer_cast<HXDataSetUrlDownloadTask>(shared_from_this());
  // Waits on this queue thread for a session (bounded by the request's time-out).
  HXDataProvider::downloadContentsOfURLIfModifiedSinceAsDate(
      *url, targetFilePath_, ifModifiedSince_,
      [weak](std::optional<std::string>, std::optional<HXError> error,
             std::optional<platform::HttpResponse> response) {
        if (auto self = weak.lock()) self->downloadFinished(std::move(error), std::move(response));
      },
      timeLimit_.forExpectedSize(expectedSize_));
}

void HXDataSetUrlDownloadTask::downloadFinished(std::optional<HXError> error,
                                                std::optional<platform::HttpResponse> response) {
  const int statusCode = response ? response->statusCode : 0;
  // An error outweighs the status code: a 200 that comes with an error leaves the flag false and
  // the task Failed.
  const bool replaced = !error && statusCode >= 200 && statusCode <= 299;
  // Done before the status changes, so that work waiting for this task does not meet the old
  // object, and also for a cancelled task, whose file is new all the same.
  if (replaced) forgetInMemoryCache(url_);
  // Any other answer without an error of its own is no success either.
  if (!error && !replaced && statusCode != 304 && response) {
    error = HXDataProvider::handleErrorResponse(*response, std::nullopt, false);
  }
  {
    platform::MutexLock lock(resultMutex_);
    if (replaced) didUpdateTargetFile_ = true;
    // The response is moved away here, so the status code and the error had to be taken from it
    // first.
    urlResponse_ = std::move(response);
  }
  // A task cancelled meanwhile stays cancelled: its result is only kept as a record.
  if (status() != HXDataSetCacheTaskStatus::Executing) return;
  // Set before the status, so that whoever sees Failed finds the error; not moved, because the
  // next line still tests it.
  setError(error);
  setStatus(error ? HXDataSetCacheTaskStatus::Failed : HXDataSetCacheTaskStatus::Finished);
}

}  // namespace corvella
