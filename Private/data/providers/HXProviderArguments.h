#pragma once
// The argument check of the providers' fetches. A failed condition writes "Invalid
// parameter not satisfying: <condition> in <method> (<file>:<line>)." to the developer log
// and gives error 101200 with that text under "msg", for the caller to answer at once on
// its own thread when it was given a callback.
#include <optional>
#include <string>
#include <string_view>

#include "Public/data/base/HXError.h"

namespace corvella {

HXError HXInvalidParameterError(std::string_view condition, std::string_view method, std::string_view file,
                                int line);

// The error for a solution id that is missing ("solutionId") or empty ("solutionId.length");
// none for a usable one.
std::optional<HXError> HXSolutionIdArgumentError(const std::optional<std::string>& solutionId,
                                                 std::string_view method, std::string_view file, int line);

// The content language a fetch uses: the given one, else the SDK's current language.
std::string HXContentLanguage(const std::optional<std::string>& language);

}  // namespace corvella
