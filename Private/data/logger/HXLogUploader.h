#pragma once
// Uploading log packages: one asynchronous operation per package file, on one
// process-wide operation queue, each sending the file from the background global queue.
//
// A package is deleted once the service has taken it or refused it for good (a status
// from 200 to 499, except 408 "Request Timeout" and 429 "Too Many Requests", which only
// say "not now"); after 5xx, 408, 429 or no answer at all the file stays for a later
// upload. A 403 or 404 means the service refuses the API key: the rejection handler is
// told and the uploads not yet started are cancelled.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/operation.h"

namespace corvella {

class HXLogUploadOperation final : public corvella::platform::Operation {
 public:
  HXLogUploadOperation(std::string logFilePath, std::string apiKey);

  const std::string& logFilePath() const { return logFilePath_; }
  const std::string& apiKey() const { return apiKey_; }
  // 0 until an answer came, and when none came.
  std::int64_t responseStatusCode() const { return responseStatusCode_.load(); }

  bool isAsynchronous() const override { return true; }

  // Whether an answer with this status means the package may be deleted.
  static bool answerSettlesPackage(std::int64_t status);

 protected:
  void main() override;

 private:
  void complete(std::int64_t status);

  const std::string logFilePath_;
  const std::string apiKey_;
  std::atomic<std::int64_t> responseStatusCode_{0};
};

class HXLogUploader {
 public:
  // Queues an upload of every package of `apiKey` in `folder` that is not queued already.
  // `rejectionHandler` runs (on a background thread) for every answer 403 or 404.
  static void uploadLogFiles(const std::string& folder, const std::string& apiKey,
                             std::function<void()> rejectionHandler);
  // True while an operation of the queue uploads that file.
  static bool isUploadingFile(const std::string& path);
  static corvella::platform::OperationQueue& queue();
};

class HXLogRemover {
 public:
  // Deletes every package of `apiKey` in `folder`.
  static void removeLogFiles(const std::string& folder, const std::string& apiKey);
};

}  // namespace corvella
