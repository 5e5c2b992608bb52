#pragma once
// The developer log and the process stop.
//
// devLog writes one line of the developer log with its level. Every line goes to one
// sink: standard error unless the application sets its own, and only lines at or above
// the sink's minimum level (by default every line). fatal() is what "stops the process"
// means everywhere in the SDK: it logs the message (level Fault) and aborts. Tests
// install a handler that throws instead, so a programming error shows up as a failed
// test rather than a dead test runner.
#include <functional>
#include <string_view>

#include "platform/foundation/export.h"

namespace corvella::platform {

enum class LogLevel { Debug, Info, Warning, Error, Fault };

// Receives each line (without a trailing newline) with its level, on the thread that
// logs it; it must be thread-safe and must not log itself.
using LogSink = std::function<void(LogLevel level, std::string_view line)>;
using FatalHandler = std::function<void(std::string_view message)>;

// Writes one line (without a trailing newline) to the developer log. Thread-safe.
CORVELLA_EXPORT void devLog(std::string_view line, LogLevel level = LogLevel::Info);

// Routes the lines at or above `minimumLevel` to `sink`; an empty sink writes them to
// standard error. setLogSink({}) restores the default.
CORVELLA_EXPORT void setLogSink(LogSink sink, LogLevel minimumLevel = LogLevel::Debug);

// Logs `message` and stops the process. When a fatal handler is set it is called first;
// if it returns instead of throwing, the process is still aborted.
[[noreturn]] CORVELLA_EXPORT void fatal(std::string_view message);

// Installs the handler fatal() calls; an empty handler restores the plain abort.
CORVELLA_EXPORT void setFatalHandler(FatalHandler handler);

}  // namespace corvella::platform
