/*
 * Uploads stored log packages, one operation per file, and deletes those the server has settled.
 * uploadLogFiles picks the files of one API key from a folder and queues them; each operation
 * sends its file from a background queue, removes it if the answer is final, records the status
 * and finishes. The completion block then reads that status and, on a refusal, tells the caller
 * and cancels the queue. A file whose answer is not final stays in the folder, where a later call
 * finds it again.
 */
#include "Private/data/logger/HXLogUploader.h"

#include <filesystem>

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/logger/HXLogPackage.h"
#include "Public/data/base/HXError.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace fs = std::filesystem;

HXLogUploadOperation::HXLogUploadOperation(std::string logFilePath, std::string apiKey)
    : logFilePath_(std::move(logFilePath)), apiKey_(std::move(apiKey)) {}

bool HXLogUploadOperation::answerSettlesPackage(std::int64_t status) {
  // 200 and 404 settle a package, since sending it again would bring nothing new. 408 (request
  // timeout), 429 (too many requests), 500 and the 0 used for no response leave the file for
  // another try.
  return status >= 200 && status <= 499 && status != 408 && status != 429;
}

void HXLogUploadOperation::main() {
  // The captured pointer keeps the operation alive until the upload has answered.
  auto self = std::static_pointer_cast<HXLogUploadOperation>(shared_from_this());
  platform::DispatchQueue::global(platform::Qos::Background).async([self] {
    // The file can vanish between queueing and running, for example through removeLogFiles. The
    // operation must still finish, and status 0 does not count as a refusal.
    if (!platform::fsx::exists(self->logFilePath_)) {
      self->complete(0);
      return;
    }
    const auto url = HXCRAPI::sharedInstance()->loggingUrl(self->apiKey_);
    HXDataProvider::uploadContentsOfFile(self->logFilePath_, url,
                                         [self](std::optional<HXDataProvider::Bytes>, std::optional<HXError>,
                                                std::optional<HXDataProvider::HttpResponse> response) {
                                           const std::int64_t status = response ? response->statusCode : 0;
                                           // The removal comes before finishing, so a folder
                                           // listing made after the operation has ended does not
                                           // find a package just removed.
                                           if (answerSettlesPackage(status))
                                             platform::fsx::removeItem(self->logFilePath_);
                                           self->complete(status);
                                         });
  });
}

void HXLogUploadOperation::complete(std::int64_t status) {
  // The status must be stored before finish(), because the completion block reads it.
  responseStatusCode_ = status;
  finish();
}

namespace {
// Listing the folder and queueing its files is one step, so that two callers never
// queue one file twice.
platform::Mutex queueingMutex;  // listing the log folder and queueing its files
}  // namespace

platform::OperationQueue& HXLogUploader::queue() {
  static platform::OperationQueue uploads("HXLogUploader.queue");
  return uploads;
}

bool HXLogUploader::isUploadingFile(const std::string& path) {
  for (const auto& operation : queue().operations()) {
    auto upload = std::dynamic_pointer_cast<HXLogUploadOperation>(operation);
    // Paths are compared as text, so "logs/a" and "./logs/a" count as two files; callers should
    // spell the folder the same way.
    if (upload && upload->logFilePath() == path) return true;
  }
  return false;
}

void HXLogUploader::uploadLogFiles(const std::string& folder, const std::string& apiKey,
                                   std::function<void()> rejectionHandler) {
  platform::MutexLock lock(queueingMutex);
  for (const auto& name : platform::fsx::contentsOfDirectory(folder)) {
    // The whole key is compared, not a prefix: "k1" does not pick up "k10|ab".
    if (HXLogPackage::apiKeyFromFilename(name) != apiKey) continue;
    const auto path = (fs::path(folder) / name).string();
    if (isUploadingFile(path)) continue;
    auto upload = std::make_shared<HXLogUploadOperation>(path, apiKey);
    // The block holds the operation until it has run; the operation lets go of its
    // blocks when they run, which ends the cycle.
    upload->addCompletionBlock([upload, rejectionHandler] {
      const auto status = upload->responseStatusCode();
      // Both codes also settle the package, so removal of the refused file has been attempted by
      // the time the handler is called.
      if (status == 403 || status == 404) {
        if (rejectionHandler) rejectionHandler();
        queue().cancelAllOperations();
      }
    });
    // The completion block is attached before this, since the operation may start as soon as it is
    // queued.
    queue().addOperation(upload);
  }
}

void HXLogRemover::removeLogFiles(const std::string& folder, const std::string& apiKey) {
  // This does not touch the upload queue: an operation still waiting for a removed file ends by
  // its own existence check.
  for (const auto& name : platform::fsx::contentsOfDirectory(folder)) {
    if (HXLogPackage::apiKeyFromFilename(name) == apiKey) platform::fsx::removeItem(fs::path(folder) / name);
  }
}

}  // namespace corvella
