#pragma once
// Names the SDK builds from outside values (an API key, a data-set id, a language read
// from a URL) before they become part of a file's path. Only a name that stays inside
// its folder is accepted: not empty, no path separator, not "." or "..", at most 200
// bytes, and only letters, digits and "-", "_", "." (an API key, a UUID, a language code
// or a data-set id all fit).
#include <string_view>

namespace corvella {

bool HXIsSafeFileName(std::string_view name);

}  // namespace corvella
