#pragma once
// What the SDK knows about a downloaded file, kept beside its content as extended file
// attributes: the URL it came from, the server's modification date, when it was fetched,
// its content language, the caching scope it was fetched for and the service endpoint.
//
// Every name is the SDK's attribute prefix (its reverse-domain name and a full stop)
// followed by a suffix; values are UTF-8 text without a terminating zero byte. Nothing
// here reports an error: a failure reads as nullopt or gives false.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch/clock.h"

namespace corvella {

// "<reverse domain>." in front of every attribute name of the SDK.
const std::string& HXFileAttributePrefix();

// The full name of the SDK's attribute with this suffix ("last-modified" → "<prefix>last-modified").
std::string HXFileAttributeName(std::string_view suffix);

// Generic access by full attribute name. An empty name gives nullopt / false.
std::optional<std::string> xattr_valueForAttribute(const std::filesystem::path& file, std::string_view name);
// Writes the value (replacing an earlier one); nullopt removes the attribute and gives the
// removal's result. An empty text is written and reads back as nullopt.
bool xattr_setValue(const std::filesystem::path& file, const std::optional<std::string>& value,
                    std::string_view name);
// True when an attribute was removed.
bool xattr_removeAttribute(const std::filesystem::path& file, std::string_view name);

// The "Last-Modified" header of the answer that delivered the file, as received.
std::optional<std::string> xattr_lastModified(const std::filesystem::path& file);
bool xattr_setLastModified(const std::filesystem::path& file, const std::optional<std::string>& value);

// The absolute text of the URL downloaded into the file, exactly as requested.
std::optional<std::string> xattr_downloadUrl(const std::filesystem::path& file);
bool xattr_setDownloadUrl(const std::filesystem::path& file, const std::optional<std::string>& value);

// The moment of the download, stored as whole seconds since 1970 (the fraction dropped).
std::optional<corvella::platform::WallTime> xattr_downloadDate(const std::filesystem::path& file);
bool xattr_setDownloadDate(const std::filesystem::path& file,
                           const std::optional<corvella::platform::WallTime>& value);

// The "Content-Language" header of the answer.
std::optional<std::string> xattr_contentLanguage(const std::filesystem::path& file);
bool xattr_setContentLanguage(const std::filesystem::path& file, const std::optional<std::string>& value);

// The caching scope (0 basic, 1 detailed, 2 full) a data set's sync file was fetched for.
std::optional<std::int64_t> xattr_cachingScope(const std::filesystem::path& file);
bool xattr_setCachingScope(const std::filesystem::path& file, const std::optional<std::int64_t>& value);

// The path of the downloaded URL, without host and query.
std::optional<std::string> xattr_apiEndpoint(const std::filesystem::path& file);
bool xattr_setApiEndpoint(const std::filesystem::path& file, const std::optional<std::string>& value);

}  // namespace corvella
