/*
 * Reads and writes a few named text attributes on a file. Each typed getter and setter builds the
 * full name from a suffix constant and goes through xattr_valueForAttribute or xattr_setValue, a
 * thin layer over ExtendedAttributes. Numbers and dates take one more step: integerText turns them
 * into decimal text and parseInteger checks that text on the way back. Nothing but the prefix is
 * held in memory, so each read goes to the file again.
 */
#include "Private/data/caches/HXFileCacheAttributes.h"

#include <charconv>

#include "corvella_build_config.h"
#include "platform/storage/xattr.h"

namespace corvella {

using corvella::platform::ExtendedAttributes;
using corvella::platform::WallTime;

namespace {
constexpr std::string_view kLastModified = "last-modified";
constexpr std::string_view kDownloadUrl = "url";
constexpr std::string_view kDownloadDate = "download-date";
constexpr std::string_view kContentLanguage = "content-language";
// The spelling is part of the stored name: with another one, scopes already written to files would
// no longer be found.
constexpr std::string_view kCachingScope = "cachings-scope";
constexpr std::string_view kApiEndpoint = "api-endpoint";

// The whole text must be one decimal number that fits 64 bits. For "12a" the parse stops at the
// "a", so next differs from end and the result is nullopt; empty text, a leading space and a
// leading "+" fail as well.
std::optional<std::int64_t> parseInteger(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next != end) return std::nullopt;
  return value;
}

// A missing value stays missing, which makes xattr_setValue remove the attribute instead of
// writing a text.
std::optional<std::string> integerText(const std::optional<std::int64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}
}  // namespace

const std::string& HXFileAttributePrefix() {
  static const std::string prefix = std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".";
  return prefix;
}

std::string HXFileAttributeName(std::string_view suffix) {
  return HXFileAttributePrefix() + std::string(suffix);
}

std::optional<std::string> xattr_valueForAttribute(const std::filesystem::path& file, std::string_view name) {
  return ExtendedAttributes::get(file, name);
}

bool xattr_setValue(const std::filesystem::path& file, const std::optional<std::string>& value,
                    std::string_view name) {
  return ExtendedAttributes::set(file, name, value);
}

bool xattr_removeAttribute(const std::filesystem::path& file, std::string_view name) {
  return ExtendedAttributes::remove(file, name);
}

std::optional<std::string> xattr_lastModified(const std::filesystem::path& file) {
  return xattr_valueForAttribute(file, HXFileAttributeName(kLastModified));
}
bool xattr_setLastModified(const std::filesystem::path& file, const std::optional<std::string>& value) {
  return xattr_setValue(file, value, HXFileAttributeName(kLastModified));
}

std::optional<std::string> xattr_downloadUrl(const std::filesystem::path& file) {
  return xattr_valueForAttribute(file, HXFileAttributeName(kDownloadUrl));
}
bool xattr_setDownloadUrl(const std::filesystem::path& file, const std::optional<std::string>& value) {
  return xattr_setValue(file, value, HXFileAttributeName(kDownloadUrl));
}

std::optional<WallTime> xattr_downloadDate(const std::filesystem::path& file) {
  auto seconds = parseInteger(xattr_valueForAttribute(file, HXFileAttributeName(kDownloadDate)));
  if (!seconds) return std::nullopt;
  return WallTime(std::chrono::seconds(*seconds));
}
bool xattr_setDownloadDate(const std::filesystem::path& file, const std::optional<WallTime>& value) {
  std::optional<std::int64_t> seconds;
  // The cast cuts toward zero, so 1000.9 seconds is stored as "1000" and the date read back can
  // differ from the one set by just under a second.
  if (value) seconds = std::chrono::duration_cast<std::chrono::seconds>(value->time_since_epoch()).count();
  return xattr_setValue(file, integerText(seconds), HXFileAttributeName(kDownloadDate));
}

std::optional<std::string> xattr_contentLanguage(const std::filesystem::path& file) {
  return xattr_valueForAttribute(file, HXFileAttributeName(kContentLanguage));
}
bool xattr_setContentLanguage(const std::filesystem::path& file, const std::optional<std::string>& value) {
  return xattr_setValue(file, value, HXFileAttributeName(kContentLanguage));
}

std::optional<std::int64_t> xattr_cachingScope(const std::filesystem::path& file) {
  // The range is not checked here: a stored "7" comes back as 7, and only text that is no whole
  // number gives nullopt.
  return parseInteger(xattr_valueForAttribute(file, HXFileAttributeName(kCachingScope)));
}
bool xattr_setCachingScope(const std::filesystem::path& file, const std::optional<std::int64_t>& value) {
  return xattr_setValue(file, integerText(value), HXFileAttributeName(kCachingScope));
}

std::optional<std::string> xattr_apiEndpoint(const std::filesystem::path& file) {
  return xattr_valueForAttribute(file, HXFileAttributeName(kApiEndpoint));
}
bool xattr_setApiEndpoint(const std::filesystem::path& file, const std::optional<std::string>& value) {
  return xattr_setValue(file, value, HXFileAttributeName(kApiEndpoint));
}

}  // namespace corvella
