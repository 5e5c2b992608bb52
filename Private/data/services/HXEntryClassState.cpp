/*
 * Keeps one process-wide state behind a mutex; the static readers take a shared copy of it and
 * fall back to defaults when there is none.
 */
#include "Private/data/services/HXEntryClassState.h"

#include <mutex>

namespace corvella {

namespace {
std::mutex stateMutex;
std::shared_ptr<const HXEntryClassState> installedState;
}  // namespace

std::shared_ptr<const HXEntryClassState> HXEntryClassState::installed() {
  std::lock_guard lock(stateMutex);
  return installedState;
}

void HXEntryClassState::install(std::shared_ptr<const HXEntryClassState> state) {
  std::lock_guard lock(stateMutex);
  installedState = std::move(state);
}

std::optional<std::string> HXEntryClassState::currentAPIKey() {
  // The copy keeps this state alive if another is installed meanwhile, and its getter runs outside
  // the lock.
  auto state = installed();
  return state ? state->getCorvellaAPIKey() : std::nullopt;
}

bool HXEntryClassState::currentOfflineMode() {
  auto state = installed();
  return state && state->getOfflineMode();
}

}  // namespace corvella
