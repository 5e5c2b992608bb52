/*
 * Decides from the environment how the SDK is started, then starts it and waits until its content
 * can be used. A backend address selects the online path, where the key must be accepted before
 * the content is synchronised; without one, the SDK is put in offline mode before it gets the key.
 * Both paths end in the same wait for the current solution, which decides the result.
 */
#include "sdk_start.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Public/data/entry/Corvella.h"
#include "platform/dispatch/main_loop.h"
#include "platform/storage/paths.h"
#include "sdk_answer.h"

using namespace corvella;

namespace {

namespace platform = corvella::platform;

std::string bundledSolutionId() {
  std::ifstream in(platform::paths().appResourcesDirectory / "res" / "cr_sync_solutionid.json");
  // With exceptions turned off, a missing or malformed file gives a discarded value instead of
  // throwing; that is not an object, so the id becomes "".
  const auto json = nlohmann::json::parse(in, nullptr, false);
  return json.is_object() ? json.value("solutionId", "") : "";
}

}  // namespace

SdkStart sdkStartFromEnvironment() {
  SdkStart start;
  const char* key = std::getenv("CORVELLA_API_KEY");
  // A variable that is set but empty counts as not set, here and for the backend below.
  start.apiKey = key && *key ? key : bundledSolutionId();
  if (const char* url = std::getenv("CORVELLA_API"); url && *url) start.backendUrl = url;
  return start;
}

bool startSdk(const SdkStart& start) {
  if (!start.backendUrl) {
    // No backend: everything comes from the content bundled with the application.
    Corvella::setOfflineMode(true);
    if (!Corvella::provideSolutionId(start.apiKey)) {
      std::printf("SDK: the API key was refused\n");
      return false;
    }
    std::printf("SDK: offline, key %s\n", start.apiKey.c_str());
  } else {
    Corvella::setOfflineMode(false);
    const auto accepted = makeSdkAnswer<bool>();
    Corvella::provideAPIKey(start.apiKey, std::nullopt, [accepted](bool valid) { *accepted = valid; });
    // Silence until the wait limit is treated like a refusal.
    if (!awaitSdkAnswer(accepted).value_or(false)) {
      std::printf("SDK: %s did not accept the key %s\n", start.backendUrl->c_str(), start.apiKey.c_str());
      return false;
    }
    std::printf("SDK: online at %s, key %s accepted\n", start.backendUrl->c_str(), start.apiKey.c_str());
    // Two optionals are nested: the outer one says whether the synchronisation ended, the inner
    // one whether it ended with an error. Only a missing answer stops the start; an error is
    // printed and the start goes on.
    const auto synchronised = makeSdkAnswer<std::optional<HXError>>();
    Corvella::synchronizeContent(
        [synchronised](std::optional<HXError> error) { *synchronised = std::move(error); });
    const auto result = awaitSdkAnswer(synchronised);
    if (!result) {
      std::printf("SDK: the content synchronisation did not end in time\n");
      return false;
    }
    std::printf("SDK: content synchronised for offline use%s\n",
                *result ? (" with errors: " + (*result)->description()).c_str() : "");
  }
  // The solution arrives on the main queue.
  platform::MainLoop::instance().runUntil([] { return Corvella::currentSolution() != nullptr; },
                                          kDemoWaitLimit);
  std::printf("SDK: content available offline: %s\n",
              Corvella::checkOfflineDataAvailability() ? "yes" : "no");
  // The wait above can also end at its limit, so the solution is looked up again. The offline
  // availability is printed for information and does not change the result.
  return Corvella::currentSolution() != nullptr;
}
