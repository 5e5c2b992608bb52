/*
 * Finds a solution's route-network document and hands it to a completion. A request passes the
 * argument checks, moves to the serial queue and looks for a stored copy, which is answered at
 * once. Unless offline, a download follows; it refreshes the memory cache, and answers the request
 * only if no stored copy did. The sync URL ties the steps together as download address, cache key
 * and key to the stored file.
 */
#include "Private/routing/network/HXRouteNetworkService.h"

#include "Private/data/backend/HXCRAPI.h"
#include "Private/data/caches/HXOfflineBundleHelper.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/providers/HXContentLookup.h"
#include "Private/data/providers/HXProviderArguments.h"
#include "Private/data/providers/HXSharedDownloads.h"
#include "Private/data/services/HXServices.h"
#include "corvella_build_config.h"
#include "platform/foundation/log.h"
#include "platform/storage/file_system.h"

namespace corvella {

namespace {

using platform::DispatchQueue;
using Lookup = HXContentLookup<HXRouteNetworkData>;
using Data = std::shared_ptr<HXRouteNetworkData>;
using Completion = HXRouteNetworkService::Completion;

// Created on first use and shared by all requests in the process, which is what lets requests for
// one URL join the same download.
HXSharedDownloads<HXRouteNetworkData>& downloads() {
  static HXSharedDownloads<HXRouteNetworkData> shared;
  return shared;
}

// Posting to the main queue means the completion runs later, even when the data is already at
// hand.
void answer(const Completion& completion, Data data, std::optional<HXError> error) {
  DispatchQueue::main().async(
      [completion, data = std::move(data), error = std::move(error)] { completion(data, error); });
}

// Does nothing when there is no memory cache; the document is still answered, but later requests
// must read it again.
void keep(const std::string& url, const Data& data) {
  if (auto memory = Lookup::memoryCache()) memory->setObject(data, Lookup::cacheKeyForUrl(url));
}

// The document in the bytes of a local file, or none (logged) when they hold none.
Data readLocal(const std::optional<std::string>& bytes, std::string_view what) {
  // A missing or empty file is an ordinary miss and is not logged; only bytes that fail to read as
  // a document are.
  if (!bytes || bytes->empty()) return nullptr;
  auto data = HXRouteNetworkService::documentFromData(*bytes);
  if (!data)
    platform::devLog("The " + std::string(what) + " is no route network document; skipped",
                     platform::LogLevel::Warning);
  return data;
}

// The copy in memory, else the one of the data set's file, else the one in the resources
// (kept in memory).
Data storedCopy(const std::string& url, const std::string& solutionId) {
  // A hit in memory ends the search before any file is read or parsed.
  if (auto data = Lookup::cached(url)) return data;
  auto data = readLocal(HXDataSetPaths::dataForCachedUrl(url, solutionId), "stored route network file");
  if (!data) {
    if (auto resource = HXOfflineBundleHelper::offlinePathForDirectionGraphs(solutionId))
      data = readLocal(platform::fsx::readFile(*resource), "route network resource");
  }
  if (!data) return nullptr;
  // Copies that came from a file or resource go into memory, so the next request skips the
  // parsing.
  keep(url, data);
  return data;
}

// What a request that has not been answered yet gets from the download's outcome.
void finish(const std::string& url, const std::string& solutionId, const Completion& waiting,
            HXCheckedDownload::Result result, const Data& downloaded) {
  Data data = downloaded;
  // An unchanged document comes without content, so the stored copy stands in for it. This runs
  // even when nobody is waiting, which puts the copy back into memory if it had dropped out.
  if (result == HXCheckedDownload::Result::NotModified) data = storedCopy(url, solutionId);
  if (result == HXCheckedDownload::Result::Refused)
    platform::devLog("The downloaded route network is no route network document; the stored copy stays",
                     platform::LogLevel::Warning);
  // An empty completion means that load has already answered from a stored copy; answering again
  // would call the completion twice.
  if (!waiting) return;
  if (data) {
    answer(waiting, data, std::nullopt);
  } else {
    answer(waiting, nullptr, HXSDKError(HXErrorCode::RouteNetworkNotLoaded));
  }
}

void load(const std::string& solutionId, const Completion& completion) {
  const std::string url = HXRouteNetworkService::cacheKeyForSolutionId(solutionId);
  bool answered = false;
  // The stored copy is answered before the download starts, so the caller never waits for the
  // network when a copy exists.
  if (auto data = storedCopy(url, solutionId)) {
    answer(completion, data, std::nullopt);
    answered = true;
  }
  if (HXServices::currentOfflineMode()) {
    if (!answered) answer(completion, nullptr, HXSDKError(HXErrorCode::OfflineNothingCached));
    return;
  }
  // Passing an empty completion on is how the download's callback learns that the answer was
  // given.
  Completion waiting = answered ? Completion{} : completion;
  // documentFromData goes along as the check on the downloaded bytes, the same one that stored
  // files must pass.
  downloads().download(url, solutionId, &HXRouteNetworkService::documentFromData,
                       [url, solutionId, waiting](HXCheckedDownload::Result result, const Data& data) {
                         // Kept before finish runs and whether or not anyone waits, so later
                         // requests see the new document.
                         if (data) keep(url, data);
                         finish(url, solutionId, waiting, result, data);
                       });
}

}  // namespace

const std::shared_ptr<DispatchQueue>& HXRouteNetworkService::sharedRouteNetworkServiceQueue() {
  static const auto queue =
      DispatchQueue::makeSerial(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXRouteNetworkService");
  return queue;
}

bool HXRouteNetworkService::getRouteNetworkForSolution(const std::optional<std::string>& solutionId,
                                                       Completion completion) {
  static constexpr const char* kMethod = "HXRouteNetworkService::getRouteNetworkForSolution";
  if (!completion) {
    (void)HXInvalidParameterError("completion", kMethod, __FILE__, __LINE__);
    return false;
  }
  // Here the completion runs before the method returns, unlike the answers posted to the main
  // queue.
  if (auto error = HXSolutionIdArgumentError(solutionId, kMethod, __FILE__, __LINE__)) {
    completion(nullptr, error);
    return false;
  }
  // The id is copied into the task because the caller's reference may be gone when the queue
  // reaches it.
  sharedRouteNetworkServiceQueue()->async(
      [solutionId = *solutionId, completion = std::move(completion)] { load(solutionId, completion); });
  return true;
}

// The current API key serves as the solution id; a missing one is reported by the argument check
// of the method called.
bool HXRouteNetworkService::getRouteNetworkForCurrentSolutionWithCompletion(Completion completion) {
  return getRouteNetworkForSolution(HXServices::currentAPIKey(), std::move(completion));
}

std::shared_ptr<HXRouteNetworkData> HXRouteNetworkService::documentInMemoryForSolutionId(
    const std::string& solutionId) {
  return Lookup::cached(cacheKeyForSolutionId(solutionId));
}

std::string HXRouteNetworkService::cacheKeyForSolutionId(const std::string& solutionId) {
  return HXCRAPI::sharedInstance()->graphSyncUrlForSolutionId(solutionId, std::nullopt);
}

// Looks only for the file's path; the content is not read, so true does not promise a readable
// document.
bool HXRouteNetworkService::isCachedDataAvailableForSolutionId(const std::string& solutionId) {
  return HXDataSetPaths::pathForCachedUrl(cacheKeyForSolutionId(solutionId), solutionId).has_value();
}

Data HXRouteNetworkService::documentFromData(std::string_view bytes) {
  // A document is a list; the reader gives an empty network list for anything else.
  const auto first = bytes.find_first_not_of(" \t\r\n");
  // Looks at the first character that is not white space: "[]" passes as a document without
  // networks, while "{}" and blank input are refused.
  if (first == std::string_view::npos || bytes[first] != '[') return nullptr;
  HXError error;
  auto data = HXRouteNetworkData::initWithData(bytes, &error);
  // An empty error domain means that the parser reported nothing. Without this test, broken JSON
  // would pass as a document with no networks.
  return error.domain.empty() ? data : nullptr;
}

}  // namespace corvella
