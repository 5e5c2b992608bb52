#pragma once
// One checked download per URL at a time: a request for a URL whose download is running
// joins it and hears its outcome, so two requests never write one file. Each waiter hears
// the result and, when the answer was accepted, the content read from it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Private/data/providers/HXCheckedDownload.h"
#include "platform/foundation/mutex.h"

namespace corvella {

template <class T>
class HXSharedDownloads {
 public:
  using Content = std::shared_ptr<T>;
  // Bytes to content; none when they are not such content.
  using Parse = std::function<Content(std::string_view bytes)>;
  // Runs on the HTTP layer's callback queue (or on the calling thread when the download
  // could not start); `content` is set only for HXCheckedDownload::Result::Accepted.
  using Finished = std::function<void(HXCheckedDownload::Result result, const Content& content)>;

  // Starts the download of `url` into the data set's file unless one is running, and
  // adds `finished` to the waiters of the running one.
  void download(const std::string& url, const std::string& dataSetId, Parse parse, Finished finished) {
    {
      platform::MutexLock lock(mutex_);
      auto [entry, started] = running_.try_emplace(url);
      entry->second.push_back(std::move(finished));
      if (!started) return;
    }
    auto content = std::make_shared<Content>();
    HXCheckedDownload::download(
        url, dataSetId,
        [parse = std::move(parse), content](std::string_view bytes) {
          *content = parse(bytes);
          return *content != nullptr;
        },
        [this, url, content](HXCheckedDownload::Result result) {
          std::vector<Finished> waiting;
          {
            platform::MutexLock lock(mutex_);
            auto entry = running_.find(url);
            waiting = std::move(entry->second);
            running_.erase(entry);
          }
          const Content delivered = result == HXCheckedDownload::Result::Accepted ? *content : nullptr;
          for (const auto& waiter : waiting)
            if (waiter) waiter(result, delivered);
        });
  }

 private:
  mutable platform::Mutex mutex_;  // running_
  std::map<std::string, std::vector<Finished>> running_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella
