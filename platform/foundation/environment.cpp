/*
 * Looks up environment variables, either in the real process or in a table held in memory, and
 * keeps track of which of the two environment() hands out. setEnvironment() switches the current
 * one under a lock that environment() also takes.
 */
#include "platform/foundation/environment.h"

#include <cstdlib>
#include <vector>

#include "platform/foundation/mutex.h"

namespace corvella::platform {

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
  // getenv needs a terminated string, which a string_view does not promise, so the name is copied
  // first.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

MapEnvironment::MapEnvironment(std::map<std::string, std::string> values)
    : values_(values.begin(), values.end()) {}

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  MutexLock lock(mutex_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MapEnvironment::set(std::string name, std::string value) {
  MutexLock lock(mutex_);
  values_[std::move(name)] = std::move(value);
}

void MapEnvironment::unset(std::string_view name) {
  MutexLock lock(mutex_);
  // The transparent comparator lets find() take the view without building a string; erasing
  // through the iterator also makes an unknown name a no-op.
  if (auto it = values_.find(name); it != values_.end()) values_.erase(it);
}

namespace {
Mutex installedMutex;  // current, keptAlive()
const Environment* current CORVELLA_GUARDED_BY(installedMutex) = nullptr;
// Every environment ever installed stays alive for the rest of the process, so that a
// reference handed out by environment() never dangles when a test installs another.
std::vector<std::shared_ptr<const Environment>>& keptAlive() CORVELLA_REQUIRES(installedMutex) {
  static std::vector<std::shared_ptr<const Environment>> all;
  return all;
}
const Environment& processEnvironment() {
  static const ProcessEnvironment env;
  return env;
}
}  // namespace

const Environment& environment() {
  MutexLock lock(installedMutex);
  return current ? *current : processEnvironment();
}

void setEnvironment(std::shared_ptr<const Environment> env) {
  MutexLock lock(installedMutex);
  // The raw pointer must be read before env is moved from on the next line. A null env leaves
  // current null, which selects the process environment.
  current = env.get();
  if (env) keptAlive().push_back(std::move(env));
}

}  // namespace corvella::platform
