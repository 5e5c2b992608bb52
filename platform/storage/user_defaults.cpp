/*
 * Keeps typed settings in a JSON file that several threads and processes may use at once.
 * UserDefaults objects opened on the same canonical path share one Store through a registry of
 * weak pointers. Store::read() and Store::modify() take the store's mutex and re-read the file
 * when its stamp has changed; modify() also holds a lock file from that re-read to the atomic
 * write, so that processes do not lose each other's changes. Values pass through encode() on the
 * way out and decode() on the way in, and set() first refuses what the file could not give back.
 */
#include "platform/storage/user_defaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/json/json_parse.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella::platform {

namespace fs = std::filesystem;
using nlohmann::json;

DefaultsValue::DefaultsValue(const std::vector<std::string>& strings)
    : value(DefaultsArray(strings.begin(), strings.end())) {}

// The stored type counts as well as the content: the integer 1 and the double 1.0 are not equal.
bool DefaultsValue::operator==(const DefaultsValue& other) const { return value == other.value; }

namespace {

// Written to the file as "format". refreshLocked() looks only at "values", so a new number here
// does not by itself turn older files away.
constexpr int kFormat = 1;

json encode(const DefaultsValue& value);

// Never wraps its result. modify() uses it for the top level, where refreshLocked() calls
// decodeMembers() directly and a key such as "$date" is therefore an ordinary key.
json encodeMembers(const DefaultsDictionary& dict) {
  json object = json::object();
  for (const auto& [key, item] : dict) object[key] = encode(item);
  return object;
}

json encodeDictionary(const DefaultsDictionary& dict) {
  // Keys starting with "$" are reserved for tags; such a dictionary is wrapped.
  bool needsWrapping =
      std::any_of(dict.begin(), dict.end(), [](const auto& item) { return item.first.starts_with('$'); });
  // Without the wrapper the dictionary {"$date": 5} would come back as a date. It is stored as
  // {"$dict": {"$date": 5}}.
  json object = encodeMembers(dict);
  return needsWrapping ? json{{"$dict", std::move(object)}} : object;
}

json encode(const DefaultsValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, DefaultsDate>) {
          // The count must stay an integer: decode() takes any other "$date" object for a plain
          // dictionary.
          return json{{"$date", v.time.time_since_epoch().count()}};
        } else if constexpr (std::is_same_v<T, DefaultsArray>) {
          json array = json::array();
          for (const auto& item : v) array.push_back(encode(item));
          return array;
        } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
          return encodeDictionary(v);
        } else {
          return json(v);
        }
      },
      value.value);
}

std::optional<DefaultsValue> decode(const json& j);

// A member that cannot be decoded, such as a null, is left out and the rest is kept. The result
// always holds a dictionary, possibly empty, which is why callers dereference it unchecked.
std::optional<DefaultsDictionary> decodeMembers(const json& object) {
  DefaultsDictionary dict;
  for (const auto& [key, item] : object.items()) {
    if (auto value = decode(item)) dict.emplace(key, std::move(*value));
  }
  return dict;
}

std::optional<DefaultsValue> decode(const json& j) {
  switch (j.type()) {
    case json::value_t::boolean:
      return DefaultsValue(j.get<bool>());
    case json::value_t::number_integer:
      return DefaultsValue(j.get<std::int64_t>());
    // The JSON library gives non-negative integers this type when it parses them, so a plain 5
    // arrives here. Up to 9223372036854775807 the value stays an integer; 9223372036854775808 no
    // longer fits and becomes a double.
    case json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u <= std::uint64_t(INT64_MAX)) return DefaultsValue(static_cast<std::int64_t>(u));
      return DefaultsValue(static_cast<double>(u));
    }
    case json::value_t::number_float:
      return DefaultsValue(j.get<double>());
    case json::value_t::string:
      return DefaultsValue(j.get<std::string>());
    case json::value_t::array: {
      DefaultsArray array;
      // Undecodable items are dropped and later ones move up: [1, null, 2] gives two items.
      for (const auto& item : j)
        if (auto value = decode(item)) array.push_back(std::move(*value));
      return DefaultsValue(std::move(array));
    }
    case json::value_t::object: {
      // A tag counts only as the sole member, so {"$date": 5, "x": 1} stays a dictionary.
      // {"$date": 1500000} is 1.5 seconds after the epoch.
      if (j.size() == 1 && j.contains("$date") && j["$date"].is_number_integer())
        return DefaultsValue(
            DefaultsDate{WallTime(std::chrono::microseconds(j["$date"].get<std::int64_t>()))});
      // The content goes to decodeMembers(), not decode(), which would read a tag inside it again
      // and undo the wrapping.
      if (j.size() == 1 && j.contains("$dict") && j["$dict"].is_object())
        return DefaultsValue(*decodeMembers(j["$dict"]));
      return DefaultsValue(*decodeMembers(j));
    }
    default:
      return std::nullopt;
  }
}

// Why a value cannot be stored, or nullopt when it can: every text in it (dictionary keys
// included) must be UTF-8, and it must nest no deeper than the file's reader accepts.
std::optional<std::string> unstorable(const std::string& key, const json& encoded) {
  // The file holds the value two levels down: {"values": {key: value}}.
  if (jsonDepth(encoded) + 2 > kJsonMaxDepth)
    return "it nests deeper than " + std::to_string(kJsonMaxDepth - 2) + " levels";
  if (!isValidUtf8(key)) return "its key is not UTF-8";
  // An explicit stack of pointers into `encoded`. The order of the visit does not matter, since
  // the first bad text settles the refusal.
  std::vector<const json*> pending{&encoded};
  while (!pending.empty()) {
    const json* current = pending.back();
    pending.pop_back();
    if (current->is_string() && !isValidUtf8(current->get_ref<const std::string&>()))
      return "a text in it is not UTF-8";
    if (current->is_object()) {
      for (const auto& [name, item] : current->items()) {
        if (!isValidUtf8(name)) return "a key in it is not UTF-8";
        pending.push_back(&item);
      }
    } else if (current->is_array()) {
      for (const auto& item : *current) pending.push_back(&item);
    }
  }
  return std::nullopt;
}

// Identifies one state of the file. An atomic replacement normally shows as another inode, an edit
// in place as another size or time. A missing file has a stamp too, with `exists` false, so its
// appearing or vanishing is also a change.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtimeNs = 0, ctimeNs = 0;
  bool exists = false;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  return {st.st_dev,
          st.st_ino,
          std::uint64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
          true};
}

// Holds an exclusive lock on "<file>.lock" so that writers in other processes merge
// their changes one after the other.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    // The lock sits on a file of its own because each write renames a new file over the data file.
    // A lock on the old data file would not stop a process that opens the new one.
    fs::path lockFile = file;
    lockFile += ".lock";
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    // The lock file stays on disk. If it were deleted, one process could hold the deleted file
    // while another locked a new one of the same name.
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// The single in-memory copy of one file. `values` is current only just after refreshLocked(), so
// every access starts with it under `mutex`.
struct UserDefaults::Store {
  explicit Store(fs::path f) : file(std::move(f)) {}

  Mutex mutex;  // values, loaded (and the file)
  const fs::path file;
  DefaultsDictionary values CORVELLA_GUARDED_BY(mutex);
  // The file as last read or written by this process.
  std::optional<FileStamp> loaded CORVELLA_GUARDED_BY(mutex);

  // Re-reads the file when another store (another process) has replaced it.
  void refreshLocked() CORVELLA_REQUIRES(mutex) {
    // The stamp is taken before the content is read. If the file is replaced in between, the older
    // stamp is kept and the next call reads again; the other way round, old values could pass for
    // current ones.
    FileStamp stamp = stampOf(file);
    if (loaded && *loaded == stamp) return;
    // Recorded before parsing, so that a file that cannot be read is tried and logged once per
    // state, not on every access. `values` then stays empty.
    loaded = stamp;
    values.clear();
    if (!stamp.exists) return;
    auto text = fsx::readFile(file);
    if (!text) {
      devLog("UserDefaults: ignoring the unreadable file " + file.string(), LogLevel::Warning);
      return;
    }
    if (!isValidUtf8(*text)) {
      // Written by something else: keep every value, with the foreign bytes replaced.
      devLog("UserDefaults: bytes that are not UTF-8 in " + file.string() + " read as U+FFFD",
             LogLevel::Warning);
      *text = replacingInvalidUtf8(*text);
    }
    JsonParseError why;
    auto parsed = parseJson(*text, &why);
    if (!parsed) {
      devLog("UserDefaults: ignoring the unreadable file " + file.string() + ": " + why.description(),
             LogLevel::Warning);
      return;
    }
    // find() on JSON that is not an object returns end(), so it may come before the type check.
    auto found = parsed->find("values");
    if (!parsed->is_object() || found == parsed->end() || !found->is_object()) {
      devLog("UserDefaults: ignoring the unreadable file " + file.string() + ": no \"values\" object",
             LogLevel::Warning);
      return;
    }
    values = *decodeMembers(*found);
  }

  // `change` edits the values in place and returns whether there is anything to write. The mutex
  // orders the threads of this process, the file lock orders processes; the mutex is always taken
  // first.
  template <class Change>
  bool modify(Change&& change) {
    MutexLock lock(mutex);
    // The lock file lies in this folder, so the folder has to exist before FileLock opens it.
    fsx::createDirectories(file.parent_path());
    FileLock fileLock(file);
    // Must happen under the file lock. If another process has just added "a" and this one adds
    // "b", the re-read brings in "a" and both are written; an earlier read would drop it.
    refreshLocked();
    if (!change(values)) return true;  // nothing to write
    json content = {{"format", kFormat}, {"values", encodeMembers(values)}};
    std::error_code error;
    // set() lets no text that is not UTF-8 in; replacing is the last line of defence.
    std::string bytes = content.dump(-1, ' ', false, json::error_handler_t::replace);
    if (!fsx::writeAtomically(file, bytes, &error)) {
      devLog("UserDefaults: cannot write " + file.string() + ": " + error.message(), LogLevel::Error);
      return false;
    }
    // Taken while the file lock is still held, so it describes the file just written and the next
    // access need not read it back.
    loaded = stampOf(file);
    return true;
  }

  // Needs no file lock, because writers swap in complete files. The result is returned by value
  // and must not point into `values`, which may change once the mutex is released.
  template <class Read>
  auto read(Read&& reader) {
    MutexLock lock(mutex);
    refreshLocked();
    return reader(values);
  }
};

namespace {
Mutex registryMutex;  // the registry of stores
}  // namespace

std::shared_ptr<UserDefaults::Store> UserDefaults::sharedStore(const fs::path& file) {
  // Weak pointers let a store go with its last user. The expired entry stays and is filled again
  // on the next request.
  static std::map<fs::path, std::weak_ptr<UserDefaults::Store>> registry CORVELLA_GUARDED_BY(registryMutex);
  // Different spellings of one path, such as "a/../b.json" and "b.json", must give one key. The
  // weak form also accepts a file that does not exist yet.
  fs::path key = fs::weakly_canonical(file);
  MutexLock lock(registryMutex);
  auto& slot = registry[key];
  auto store = slot.lock();
  if (!store) {
    store = std::make_shared<UserDefaults::Store>(key);
    slot = store;
  }
  return store;
}

UserDefaults& UserDefaults::standard() {
  // The returned reference stays valid when the folder changes, because retarget() swaps the store
  // inside this same object.
  static UserDefaults instance(paths().userDefaultsFile());
  // Follow a change of the configured folder; the configured path is compared as given,
  // so that the common case costs no file-system call.
  static Mutex configuredMutex;  // configured
  static fs::path configured CORVELLA_GUARDED_BY(configuredMutex) = paths().userDefaultsFile();
  fs::path wanted = paths().userDefaultsFile();
  MutexLock lock(configuredMutex);
  if (wanted != configured) {
    instance.retarget(wanted);
    configured = std::move(wanted);
  }
  return instance;
}

UserDefaults::UserDefaults(fs::path file) : store_(sharedStore(file)) {
  fsx::removeStaleTemporaryFiles(store_->file.parent_path());
}

std::shared_ptr<UserDefaults::Store> UserDefaults::store() const {
  MutexLock lock(mutex_);
  // The caller gets its own share in the store, so a call already running finishes on the old
  // store even if retarget() swaps it meanwhile.
  return store_;
}

void UserDefaults::retarget(const fs::path& file) {
  auto store = sharedStore(file);
  MutexLock lock(mutex_);
  store_ = std::move(store);
}

fs::path UserDefaults::file() const { return store()->file; }

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const {
  return store()->read([&](const DefaultsDictionary& values) -> std::optional<DefaultsValue> {
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  });
}

namespace {
// Accepts only the exact stored type and converts nothing: string() on a stored 5 gives nullopt.
template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& value) {
  if (!value) return std::nullopt;
  if (const T* v = value->get<T>()) return *v;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return typed<std::string>(object(key));
}
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
  return typed<std::int64_t>(object(key));
}
std::optional<double> UserDefaults::number(std::string_view key) const {
  // Fetched once, so that both attempts below look at the same value. A stored integer 3 gives
  // 3.0, while integer() does not accept a stored double; integers beyond 2^53 may be rounded.
  auto value = object(key);
  if (auto i = typed<std::int64_t>(value)) return static_cast<double>(*i);
  return typed<double>(value);
}
std::optional<bool> UserDefaults::boolean(std::string_view key) const { return typed<bool>(object(key)); }
std::optional<DefaultsDate> UserDefaults::date(std::string_view key) const {
  return typed<DefaultsDate>(object(key));
}
std::optional<DefaultsArray> UserDefaults::array(std::string_view key) const {
  return typed<DefaultsArray>(object(key));
}
std::optional<DefaultsDictionary> UserDefaults::dictionary(std::string_view key) const {
  return typed<DefaultsDictionary>(object(key));
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
  auto items = array(key);
  if (!items) return std::nullopt;
  std::vector<std::string> strings;
  for (const auto& item : *items) {
    const auto* s = item.get<std::string>();
    // One item of another type fails the whole call instead of shortening the list. An empty array
    // gives an empty list.
    if (!s) return std::nullopt;
    strings.push_back(*s);
  }
  return strings;
}

bool UserDefaults::set(std::string_view key, DefaultsValue value) {
  // Checked before the store is touched, because one value nested too deeply would make the reader
  // reject the whole file, with every other key in it.
  if (auto why = unstorable(std::string(key), encode(value))) {
    devLog("UserDefaults: refusing the value of \"" + replacingInvalidUtf8(key) + "\": " + *why,
           LogLevel::Warning);
    return false;
  }
  return store()->modify([&](DefaultsDictionary& values) {
    values.insert_or_assign(std::string(key), std::move(value));
    return true;
  });
}

bool UserDefaults::remove(std::string_view key) {
  // For a missing key erase() gives 0, so nothing is written and the result is still true; false
  // means that the write failed.
  return store()->modify([&](DefaultsDictionary& values) { return values.erase(std::string(key)) > 0; });
}

bool UserDefaults::contains(std::string_view key) const { return object(key).has_value(); }

std::vector<std::string> UserDefaults::keys() const {
  // The list is a snapshot: a key in it may already be gone when it is looked up.
  return store()->read([](const DefaultsDictionary& values) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    return keys;
  });
}

}  // namespace corvella::platform
