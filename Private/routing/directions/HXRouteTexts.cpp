#include "Private/routing/directions/HXRouteTexts.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/mutex.h"
#include "platform/storage/bundle.h"

namespace corvella::HXRouteTexts {

// The texts of one bundle for one list of preferred languages, each read from the
// bundle's strings table the first time it is asked for.
class Texts {
 public:
  explicit Texts(std::shared_ptr<const platform::Bundle> bundle) : bundle_(std::move(bundle)) {}

  std::string text(std::string_view key) {
    platform::MutexLock lock(mutex_);
    auto found = texts_.find(key);
    if (found == texts_.end())
      found =
          texts_.emplace(std::string(key), bundle_ ? bundle_->localizedString(key) : std::string(key)).first;
    return found->second;
  }

 private:
  std::shared_ptr<const platform::Bundle> bundle_;
  platform::Mutex mutex_;  // texts_
  std::map<std::string, std::string, std::less<>> texts_ CORVELLA_GUARDED_BY(mutex_);
};

namespace {

thread_local Scope* innermostScope = nullptr;

// The texts kept for the main bundle's resources folder and the preferred languages.
std::shared_ptr<Texts> currentTexts() {
  static platform::Mutex mutex;  // kept
  static std::map<std::pair<std::string, std::vector<std::string>>, std::shared_ptr<Texts>> kept
      CORVELLA_GUARDED_BY(mutex);
  auto bundle = platform::Bundle::main();
  auto key = std::make_pair(bundle ? bundle->resourceDirectory().string() : std::string(),
                            platform::preferredLanguages());
  platform::MutexLock lock(mutex);
  auto& texts = kept[std::move(key)];
  if (!texts) texts = std::make_shared<Texts>(std::move(bundle));
  return texts;
}

}  // namespace

std::string takeWayToLevel(std::string_view highway) {
  return "Take " + std::string(highway == "steps" ? "stairs" : highway) + " to level";
}

Scope::Scope() : texts_(currentTexts()), outer_(innermostScope) { innermostScope = this; }

Scope::~Scope() { innermostScope = outer_; }

std::string localized(std::string_view key) {
  if (innermostScope) return innermostScope->texts_->text(key);
  return currentTexts()->text(key);
}

}  // namespace corvella::HXRouteTexts
