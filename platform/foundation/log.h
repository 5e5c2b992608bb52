#pragma once
// The developer log and the process stop.
//
// devLog writes one line of the developer log (standard error unless a sink is set).
// fatal() is what "stops the process" means everywhere in the SDK: it logs the message
// and aborts. Tests install a handler that throws instead, so a programming error shows
// up as a failed test rather than a dead test runner.
#include <functional>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

using LogSink = std::function<void(std::string_view line)>;
using FatalHandler = std::function<void(std::string_view message)>;

// Writes one line (without a trailing newline) to the developer log. Thread-safe.
CORVELLA_EXPORT void devLog(std::string_view line);

// Routes developer-log lines to `sink`; an empty sink restores standard error.
CORVELLA_EXPORT void setLogSink(LogSink sink);

// Logs `message` and stops the process. When a fatal handler is set it is called first;
// if it returns instead of throwing, the process is still aborted.
[[noreturn]] void fatal(std::string_view message);

// Installs the handler fatal() calls; an empty handler restores the plain abort.
CORVELLA_EXPORT void setFatalHandler(FatalHandler handler);

}  // namespace corvella::platform
