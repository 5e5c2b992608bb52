/*
 * Turns a bad argument into an error value that callers can pass on, and settles the language of a
 * fetch. The solution id check names the condition that failed and leaves logging and error
 * building to the general function, so both cases read alike.
 */
#include "Private/data/providers/HXProviderArguments.h"

#include <filesystem>

#include "Private/data/services/HXServices.h"
#include "platform/foundation/log.h"
#include "platform/foundation/parameter_check.h"

namespace corvella {

HXError HXInvalidParameterError(std::string_view condition, std::string_view method, std::string_view file,
                                int line) {
  // The file's name only: the build machine's folders are nobody's business.
  const std::string fileName = std::filesystem::path(file).filename().string();
  std::string message = platform::invalidParameterMessage(condition, method, fileName, line);
  platform::devLog(message, platform::LogLevel::Error);
  return HXSDKError(HXErrorCode::InvalidParameter, {{"msg", std::move(message)}});
}

std::optional<HXError> HXSolutionIdArgumentError(const std::optional<std::string>& solutionId,
                                                 std::string_view method, std::string_view file, int line) {
  // Absence is tested first because the next line dereferences the optional.
  if (!solutionId) return HXInvalidParameterError("solutionId", method, file, line);
  if (solutionId->empty()) return HXInvalidParameterError("solutionId.length", method, file, line);
  return std::nullopt;
}

std::string HXContentLanguage(const std::optional<std::string>& language) {
  // An empty string counts as given and is returned unchanged.
  return language.value_or(HXServices::currentLanguage());
}

}  // namespace corvella
