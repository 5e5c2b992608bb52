#pragma once
// Checks of broken internal contracts: an argument that the caller's own code guarantees,
// or a state that a class's own rules guarantee (the thread it is called on, an
// invariant). A failed check writes "Invalid parameter not satisfying: <condition> in
// <method> (<file>:<line>)." or "Assertion failure: <condition> in <method>
// (<file>:<line>)." to the developer log and stops the process (fatal()). Callers pass
// __FILE__ and __LINE__.
#include <string>
#include <string_view>

#include "platform/foundation/log.h"

namespace corvella::platform {

std::string invalidParameterMessage(std::string_view condition, std::string_view method,
                                    std::string_view file, int line);

std::string assertionFailureMessage(std::string_view condition, std::string_view method,
                                    std::string_view file, int line);

inline void requireParameter(bool satisfied, std::string_view condition, std::string_view method,
                             std::string_view file, int line) {
  if (!satisfied) [[unlikely]]
    fatal(invalidParameterMessage(condition, method, file, line));
}

inline void requireCondition(bool satisfied, std::string_view condition, std::string_view method,
                             std::string_view file, int line) {
  if (!satisfied) [[unlikely]]
    fatal(assertionFailureMessage(condition, method, file, line));
}

}  // namespace corvella::platform
