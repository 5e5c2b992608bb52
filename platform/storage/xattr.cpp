#include "platform/storage/xattr.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"
#include "platform/json/json_parse.h"
#include "platform/storage/file_system.h"
#include "platform/storage/paths.h"

namespace corvella::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// -1: automatic; otherwise the forced backend.
std::atomic<int> forced{-1};

std::optional<ExtendedAttributes::Backend> forcedBackend() {
  int value = forced.load();
  if (value < 0) return std::nullopt;
  return static_cast<ExtendedAttributes::Backend>(value);
}

std::string nativeName(std::string_view name) { return "user." + std::string(name); }

// The errors after which the attribute goes to the sidecar store: the file system has
// no extended attributes, or no room for this value.
bool needsSidecar(int err) { return err == ENOTSUP || err == ENOSPC || err == E2BIG; }

std::optional<std::string> decoded(std::string bytes) {
  if (bytes.empty() || !isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

// ---- native ---------------------------------------------------------------------------

struct NativeRead {
  std::optional<std::string> value;
  bool present = false;
  int error = 0;
};

NativeRead nativeGet(const fs::path& file, const std::string& name) {
  for (;;) {
    ssize_t size = ::getxattr(file.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return {std::nullopt, false, errno};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
      ssize_t read = ::getxattr(file.c_str(), name.c_str(), bytes.data(), bytes.size());
      if (read < 0 && errno == ERANGE) continue;  // grew meanwhile
      if (read < 0) return {std::nullopt, false, errno};
      bytes.resize(static_cast<std::size_t>(read));
    }
    return {decoded(std::move(bytes)), true, 0};
  }
}

// ---- sidecar ----------------------------------------------------------------------------
//
// One JSON record per file, named after the file's device and inode:
//   {"mtime": <ns>, "size": <bytes>, "attributes": {"<name>": "<value>" | null}}
// null stands for a value that is not UTF-8 (it reads as missing, like a native one).
// A record whose mtime or size no longer match the file belongs to an earlier file with
// the same inode, or to content since rewritten: it is stale and dropped.

Mutex sidecarMutex;  // the sidecar records: one read-change-write at a time

struct FileIdentity {
  dev_t device;
  ino_t inode;
  std::int64_t mtimeNs;
  std::int64_t size;
};

std::optional<FileIdentity> identify(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino,
                      std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                      std::int64_t(st.st_size)};
}

fs::path sidecarFolder() { return paths().cachesDirectory / ".xattr"; }

fs::path sidecarFile(const FileIdentity& id) {
  return sidecarFolder() / (std::to_string(id.device) + "-" + std::to_string(id.inode) + ".json");
}

// The attributes of a record that still belongs to the file; empty otherwise.
json loadAttributes(const FileIdentity& id) {
  fs::path record = sidecarFile(id);
  auto text = fsx::readFile(record);
  if (!text) return json::object();
  auto parsed = parseJson(*text);
  auto integer = [&](const char* key) -> std::optional<std::int64_t> {
    auto found = parsed->find(key);
    if (found == parsed->end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
  };
  if (parsed && parsed->is_object() && integer("mtime") == id.mtimeNs && integer("size") == id.size &&
      parsed->contains("attributes") && (*parsed)["attributes"].is_object())
    return (*parsed)["attributes"];
  ::unlink(record.c_str());
  return json::object();
}

bool storeAttributes(const FileIdentity& id, const json& attributes) {
  fs::path record = sidecarFile(id);
  if (attributes.empty()) return ::unlink(record.c_str()) == 0 || errno == ENOENT;
  if (!fsx::createDirectories(sidecarFolder())) return false;
  json content = {{"mtime", id.mtimeNs}, {"size", id.size}, {"attributes", attributes}};
  return fsx::writeAtomically(record, content.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::optional<std::string> sidecarGet(const fs::path& file, std::string_view name) {
  auto id = identify(file);
  if (!id) return std::nullopt;
  MutexLock lock(sidecarMutex);
  json attributes = loadAttributes(*id);
  auto it = attributes.find(std::string(name));
  if (it == attributes.end() || !it->is_string()) return std::nullopt;
  return decoded(it->get<std::string>());
}

bool sidecarSet(const fs::path& file, std::string_view name, std::string_view value) {
  auto id = identify(file);
  if (!id) return false;
  MutexLock lock(sidecarMutex);
  json attributes = loadAttributes(*id);
  attributes[std::string(name)] = isValidUtf8(value) ? json(std::string(value)) : json(nullptr);
  return storeAttributes(*id, attributes);
}

bool sidecarRemove(const fs::path& file, std::string_view name) {
  auto id = identify(file);
  if (!id) return false;
  MutexLock lock(sidecarMutex);
  json attributes = loadAttributes(*id);
  if (attributes.erase(std::string(name)) == 0) return false;
  return storeAttributes(*id, attributes);
}

}  // namespace

std::optional<std::string> ExtendedAttributes::get(const fs::path& file, std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto backend = forcedBackend();
  if (backend == Backend::Sidecar) return sidecarGet(file, name);
  NativeRead native = nativeGet(file, nativeName(name));
  if (native.present || backend == Backend::Native) return native.value;
  if (native.error == ENODATA || native.error == ENOTSUP) return sidecarGet(file, name);
  return std::nullopt;
}

bool ExtendedAttributes::set(const fs::path& file, std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  auto backend = forcedBackend();
  if (backend == Backend::Sidecar) return sidecarSet(file, name, value);
  std::string native = nativeName(name);
  if (::setxattr(file.c_str(), native.c_str(), value.data(), value.size(), 0) == 0) {
    if (!backend) sidecarRemove(file, name);  // an older, larger value may live there
    return true;
  }
  if (backend == Backend::Native || !needsSidecar(errno)) return false;
  // The old native value would shadow the new one.
  ::removexattr(file.c_str(), native.c_str());
  return sidecarSet(file, name, value);
}

bool ExtendedAttributes::set(const fs::path& file, std::string_view name,
                             const std::optional<std::string>& value) {
  if (name.empty()) return false;
  return value ? set(file, name, std::string_view(*value)) : remove(file, name);
}

bool ExtendedAttributes::remove(const fs::path& file, std::string_view name) {
  if (name.empty()) return false;
  auto backend = forcedBackend();
  if (backend == Backend::Sidecar) return sidecarRemove(file, name);
  bool removed = ::removexattr(file.c_str(), nativeName(name).c_str()) == 0;
  if (backend == Backend::Native) return removed;
  return sidecarRemove(file, name) || removed;
}

ExtendedAttributes::Backend ExtendedAttributes::backendFor(const fs::path& file) {
  if (auto backend = forcedBackend()) return *backend;
  if (::getxattr(file.c_str(), "user.corvella.probe", nullptr, 0) < 0 && errno == ENOTSUP)
    return Backend::Sidecar;
  return Backend::Native;
}

void ExtendedAttributes::forceBackend(std::optional<Backend> backend) {
  forced.store(backend ? static_cast<int>(*backend) : -1);
}

}  // namespace corvella::platform
