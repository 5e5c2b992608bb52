/*
 * Keeps one process-wide log state behind a mutex and copies out what a call needs before using
 * it, so neither the sink nor the fatal handler runs with the lock held. A line passes the level
 * filter and then goes to the sink or standard error; a fatal message takes that path first, then
 * the handler, then the abort. A call under way finishes with the sink or handler it copied, even
 * if a setter replaces it meanwhile.
 */
#include "platform/foundation/log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/mutex.h"

namespace corvella::platform {
namespace {

struct LogState {
  Mutex mutex;  // the fields below
  std::shared_ptr<const LogSink> sink CORVELLA_GUARDED_BY(mutex);
  LogLevel minimumLevel CORVELLA_GUARDED_BY(mutex) = LogLevel::Debug;
  std::shared_ptr<const FatalHandler> fatalHandler CORVELLA_GUARDED_BY(mutex);
};

LogState& state() {
  // Never destroyed: pool threads may still log while the process exits.
  static LogState* s = new LogState();
  return *s;
}

}  // namespace

void devLog(std::string_view line, LogLevel level) {
  std::shared_ptr<const LogSink> sink;
  {
    MutexLock lock(state().mutex);
    // Levels compare in enum order: with Warning as the minimum, Info is dropped and Warning
    // itself passes.
    if (level < state().minimumLevel) return;
    sink = state().sink;
  }
  if (sink) {
    (*sink)(level, line);
    return;
  }
  // One write per line so that lines of different threads do not interleave.
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void setLogSink(LogSink sink, LogLevel minimumLevel) {
  // An empty function becomes a null pointer, which devLog takes as standard error.
  auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  MutexLock lock(state().mutex);
  state().sink = std::move(next);
  state().minimumLevel = minimumLevel;
}

void fatal(std::string_view message) {
  devLog(message, LogLevel::Fault);
  std::shared_ptr<const FatalHandler> handler;
  {
    MutexLock lock(state().mutex);
    handler = state().fatalHandler;
  }
  // A handler that throws leaves the function here, before the abort.
  if (handler) (*handler)(message);
  std::abort();
}

void setFatalHandler(FatalHandler handler) {
  auto next = handler ? std::make_shared<const FatalHandler>(std::move(handler)) : nullptr;
  MutexLock lock(state().mutex);
  state().fatalHandler = std::move(next);
}

}  // namespace corvella::platform
