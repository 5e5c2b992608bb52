#include "platform/foundation/parameter_check.h"

namespace corvella::platform {

std::string invalidParameterMessage(std::string_view condition, std::string_view method,
                                    std::string_view file, int line) {
  return "Invalid parameter not satisfying: " + std::string(condition) + " in " + std::string(method) + " (" +
         std::string(file) + ":" + std::to_string(line) + ").";
}

}  // namespace corvella::platform
