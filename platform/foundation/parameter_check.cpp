/*
 * Builds the texts for failed checks: both public functions hand their own prefix to one shared
 * builder, so the two messages keep the same layout.
 */
#include "platform/foundation/parameter_check.h"

namespace corvella::platform {

namespace {

// For example, "Assertion failure: " with "ready", "start", "a.cpp" and 7 gives "Assertion
// failure: ready in start (a.cpp:7).".
std::string checkMessage(std::string_view prefix, std::string_view condition, std::string_view method,
                         std::string_view file, int line) {
  return std::string(prefix) + std::string(condition) + " in " + std::string(method) + " (" +
         std::string(file) + ":" + std::to_string(line) + ").";
}

}  // namespace

std::string invalidParameterMessage(std::string_view condition, std::string_view method,
                                    std::string_view file, int line) {
  return checkMessage("Invalid parameter not satisfying: ", condition, method, file, line);
}

std::string assertionFailureMessage(std::string_view condition, std::string_view method,
                                    std::string_view file, int line) {
  return checkMessage("Assertion failure: ", condition, method, file, line);
}

}  // namespace corvella::platform
