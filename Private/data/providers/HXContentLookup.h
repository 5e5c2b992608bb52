#pragma once
// The lookup order every content provider follows for the content of one sync URL:
//
//   1. the process's memory cache, under the URL's key (HXMemoryCache::cacheKeyForUrl);
//   2. else the data set's file for the URL, else the application's offline resource for
//      it: bytes that parse are kept in the memory cache, bytes that do not are skipped;
//   3. what was found is delivered at once, on the main queue;
//   4. unless the SDK is offline, a download of the URL into the data set's file, made
//      conditional by the HTTP layer from the file's stored Last-Modified. What it brings
//      replaces the memory-cache entry for the next lookup and is delivered only when
//      nothing was delivered before; a 304 leaves the file as it is.
//
// A fetch with an error handler is answered exactly once: by one delivery, or by one
// error: 101010 when offline with nothing local; the provider's own code when the download
// failed or brought nothing readable. A 304 for a fetch that has delivered nothing yet
// delivers the stored copy as it is now (another fetch may have stored it meanwhile), or
// the provider's error when that does not parse either.
// A fetch without one hears only deliveries. Errors carry no user info.
//
// The lookup (steps 1 to 3) runs on the calling thread; the download starts on the given
// queue (the provider's serial queue) and ends on the HTTP layer's callback queue.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Private/data/caches/HXMemoryCache.h"
#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"

namespace corvella {

// What the generic lookup needs that does not depend on the kind of content.
class HXContentLookupBase {
 public:
  // How a download ended.
  enum class DownloadResult { Failed, NotModified, Answered };
  using DownloadCompletion =
      std::function<void(DownloadResult result, const std::optional<std::string>& text)>;
  // What an empty file in the data set means: absent, so that the application's resource
  // is read, or content that is nothing (the resource is not read).
  enum class EmptyStoredFile { FallsBackToResources, FindsNothing };

  // The memory cache the installed services hold; none: nothing is kept in memory.
  static std::shared_ptr<HXMemoryCache> memoryCache();
  static std::string cacheKeyForUrl(const std::string& url) { return HXMemoryCache::cacheKeyForUrl(url); }
  // The non-empty bytes of the data set's file for the URL, else those of the
  // application's offline resource for it (when the data set has no such file, or has an
  // empty one and `emptyStoredFile` lets that fall back).
  static std::optional<std::string> localBytes(
      const std::string& url, const std::string& dataSetId,
      EmptyStoredFile emptyStoredFile = EmptyStoredFile::FallsBackToResources);
  // Whether the data set holds a file for the URL.
  static bool isStoredInDataSet(const std::string& url, const std::string& dataSetId);
  // Whether the URL's content can be had without the network: in memory, in the data set,
  // or, with an endpoint, in the application's offline resource for it in the language.
  static bool isAvailableOffline(const std::string& url, const std::string& dataSetId,
                                 const std::optional<std::string>& endpoint, const std::string& language);
  // Downloads the URL into the data set's file (making the data set's folder when it has
  // none); `completion` gets the file's text after any
  // answer but a failure or 304 (none when it cannot be read), on the HTTP layer's queue.
  static void download(const std::string& url, const std::string& dataSetId, DownloadCompletion completion);
};

template <class T>
class HXContentLookup : public HXContentLookupBase {
 public:
  using Content = std::shared_ptr<T>;
  // Bytes to content; none when they are not such content.
  using Parse = std::function<Content(std::string_view bytes)>;

  struct Fetch {
    std::string url;
    // The data set the download lives in (the solution id).
    std::string dataSetId;
    Parse parse;
    // The provider's error for a download that brought nothing usable (100210 ...).
    std::int64_t downloadErrorCode = 0;
    // The delivery (the delegate's call, then the callback); runs on the main queue.
    std::function<void(const Content&)> deliver;
    // The error; runs on the main queue. None: errors are not reported.
    std::function<void(const HXError&)> fail;
    // Where the download starts; none: on the calling thread.
    std::shared_ptr<platform::DispatchQueue> downloadQueue;
    bool offline = false;
    EmptyStoredFile emptyStoredFile = EmptyStoredFile::FallsBackToResources;
  };

  // The content in memory, or none.
  static Content cached(const std::string& url) {
    auto memory = memoryCache();
    return memory ? memory->template objectForKeyAs<T>(cacheKeyForUrl(url)) : nullptr;
  }

  // Steps 1 and 2: the content in memory, else from the local files (kept in memory).
  static Content lookUp(const std::string& url, const std::string& dataSetId, const Parse& parse,
                        EmptyStoredFile emptyStoredFile = EmptyStoredFile::FallsBackToResources) {
    if (auto content = cached(url)) return content;
    auto bytes = localBytes(url, dataSetId, emptyStoredFile);
    Content content = bytes ? parse(*bytes) : nullptr;
    if (!content) return nullptr;
    keep(url, content);
    // Another thread may have stored the same URL meanwhile: the memory cache decides.
    auto kept = cached(url);
    return kept ? kept : content;
  }

  static void fetch(Fetch request) {
    auto shared = std::make_shared<const Fetch>(std::move(request));
    auto answered = std::make_shared<std::atomic<bool>>(false);
    if (auto content = lookUp(shared->url, shared->dataSetId, shared->parse, shared->emptyStoredFile)) {
      answered->store(true);
      platform::DispatchQueue::main().async([shared, content] { shared->deliver(content); });
    }
    if (shared->offline) {
      if (!answered->load()) failOnce(shared, answered, HXErrorCode::OfflineNothingCached);
      return;
    }
    auto start = [shared, answered] {
      download(shared->url, shared->dataSetId,
               [shared, answered](DownloadResult result, const std::optional<std::string>& text) {
                 downloaded(shared, answered, result, text);
               });
    };
    if (shared->downloadQueue) {
      shared->downloadQueue->async(std::move(start));
    } else {
      start();
    }
  }

 private:
  static void keep(const std::string& url, const Content& content) {
    if (auto memory = memoryCache()) memory->setObject(content, cacheKeyForUrl(url));
  }

  static void failOnce(const std::shared_ptr<const Fetch>& request,
                       const std::shared_ptr<std::atomic<bool>>& answered, std::int64_t code) {
    if (answered->exchange(true) || !request->fail) return;
    platform::DispatchQueue::main().async([request, code] { request->fail(HXSDKError(code)); });
  }

  static void downloaded(const std::shared_ptr<const Fetch>& request,
                         const std::shared_ptr<std::atomic<bool>>& answered, DownloadResult result,
                         const std::optional<std::string>& text) {
    Content content;
    if (result == DownloadResult::Answered && text) {
      content = request->parse(*text);
    } else if (result == DownloadResult::NotModified && !answered->load()) {
      // The stored copy is current, and nothing was delivered: it was not there or did
      // not parse when this fetch looked, or another fetch has stored it since. Read it
      // now; the fetch must be answered either way.
      content = lookUp(request->url, request->dataSetId, request->parse, request->emptyStoredFile);
    }
    if (!content) {
      failOnce(request, answered, request->downloadErrorCode);  // nothing when answered before
      return;
    }
    keep(request->url, content);
    if (answered->exchange(true)) return;
    platform::DispatchQueue::main().async([request, content] { request->deliver(content); });
  }
};

}  // namespace corvella
