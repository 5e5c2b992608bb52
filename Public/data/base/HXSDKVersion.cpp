/*
 * Reads the SDK's version from its bundle and works out once per process whether it differs from
 * the stored one. The answer is kept under a mutex because the check overwrites the very value it
 * compares with.
 */
#include "Public/data/base/HXSDKVersion.h"

#include "Private/testing/HXTestHooks.h"
#include "platform/foundation/mutex.h"
#include "platform/storage/bundle.h"
#include "platform/storage/user_defaults.h"

namespace corvella {

using corvella::platform::Bundle;
using corvella::platform::UserDefaults;

namespace {
constexpr char kVersionKey[] = "CR_VERSION";

platform::Mutex answerMutex;  // answer
std::optional<bool> answer CORVELLA_GUARDED_BY(answerMutex);
}  // namespace

std::optional<std::string> HXSDKVersion::versionString() {
  auto bundle = Bundle::withIdentifier(Bundle::kSdkIdentifier);
  if (!bundle) return std::nullopt;
  return bundle->shortVersionString();
}

bool HXSDKVersion::versionWasChanged() {
  platform::MutexLock lock(answerMutex);
  if (answer) return *answer;
  UserDefaults& defaults = UserDefaults::standard();
  std::optional<std::string> stored = defaults.string(kVersionKey);
  std::optional<std::string> current = versionString();
  // Worked out before the store below: with "4.1" stored and "4.2" current it is true, and the
  // next process, finding "4.2", gets false.
  answer = !stored || !current || *stored != *current;
  if (current) {
    defaults.set(kVersionKey, *current);
  } else {
    defaults.remove(kVersionKey);
  }
  return *answer;
}

void resetSDKVersionForTesting() {
  platform::MutexLock lock(answerMutex);
  answer.reset();
}

}  // namespace corvella
