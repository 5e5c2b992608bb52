#pragma once
// A persistent, typed key-value store: the platform's "user defaults".
//
// Values keep their type across runs: a date stays a date, a boolean is never a
// number, an integer never a double. The store is one JSON file, rewritten atomically
// (temporary file + rename) on every change, so a reader never sees half a file and a
// second store over the same file, in this or another process, sees every change at
// its next read. Stores over one file in one process share their state; changes from
// two processes are merged key by key under a file lock. Safe from any thread.
//
// File layout: {"format":1,"values":{"<key>":<value>,...}} where a date is
// {"$date":<microseconds since 1970 UTC>} and a dictionary that itself has a key
// starting with "$" is wrapped as {"$dict":{...}}.
//
// Texts are UTF-8. set() refuses a value with a key or text that is not (or one nested
// deeper than the reader accepts): that value is not stored, every other stays as it was.
// A file that another program wrote with bytes that are not UTF-8 is still read, those
// bytes replaced by U+FFFD. Temporary files that interrupted writes left beside the file
// are removed when a store opens it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dispatch/clock.h"
#include "platform/foundation/mutex.h"

namespace corvella::platform {

struct DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// A moment in time stored in the defaults.
struct DefaultsDate {
  WallTime time;
  bool operator==(const DefaultsDate&) const = default;
};

struct DefaultsValue {
  using Storage =
      std::variant<bool, std::int64_t, double, std::string, DefaultsDate, DefaultsArray, DefaultsDictionary>;
  Storage value;

  DefaultsValue() : value(false) {}
  DefaultsValue(bool v) : value(v) {}
  DefaultsValue(int v) : value(std::int64_t{v}) {}
  DefaultsValue(std::int64_t v) : value(v) {}
  DefaultsValue(double v) : value(v) {}
  DefaultsValue(const char* v) : value(std::string(v)) {}
  DefaultsValue(std::string v) : value(std::move(v)) {}
  DefaultsValue(std::string_view v) : value(std::string(v)) {}
  DefaultsValue(DefaultsDate v) : value(v) {}
  DefaultsValue(WallTime v) : value(DefaultsDate{v}) {}
  DefaultsValue(DefaultsArray v) : value(std::move(v)) {}
  DefaultsValue(DefaultsDictionary v) : value(std::move(v)) {}
  DefaultsValue(const std::vector<std::string>& strings);

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  bool operator==(const DefaultsValue&) const;
};

class UserDefaults {
 public:
  // The process-wide store over paths().userDefaultsFile(); follows a change of the
  // configured folder.
  static UserDefaults& standard();

  // A store over `file` (created with its folder on the first change). An unreadable
  // or malformed file (or one nested too deeply) reads as empty and is logged, with why.
  explicit UserDefaults(std::filesystem::path file);
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  std::filesystem::path file() const;

  std::optional<DefaultsValue> object(std::string_view key) const;
  // Typed reads: nullopt when the key is absent or holds another type.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;  // integers and doubles
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<DefaultsDate> date(std::string_view key) const;
  std::optional<DefaultsArray> array(std::string_view key) const;
  // An array whose every element is a string; nullopt for anything else.
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
  std::optional<DefaultsDictionary> dictionary(std::string_view key) const;

  // Write-through: the file holds the change when the call returns. False when the value
  // is refused (a text that is not UTF-8, nesting too deep: nothing changes) or when the
  // file could not be written (the value is then kept in memory only).
  bool set(std::string_view key, DefaultsValue value);
  bool remove(std::string_view key);
  bool contains(std::string_view key) const;
  // Every key, sorted.
  std::vector<std::string> keys() const;

 private:
  // The state of one file, shared by every store over it in this process.
  struct Store;
  static std::shared_ptr<Store> sharedStore(const std::filesystem::path& file);
  std::shared_ptr<Store> store() const;
  void retarget(const std::filesystem::path& file);

  mutable Mutex mutex_;  // store_
  std::shared_ptr<Store> store_ CORVELLA_GUARDED_BY(mutex_);
};

}  // namespace corvella::platform
