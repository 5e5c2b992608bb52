/*
 * Compiles a Danish locale with localedef and switches the calling thread's number formatting to
 * it for the lifetime of a CommaDecimalLocale. The first use in the process builds the locale in a
 * temporary folder and loads it; the result, a handle or the reason there is none, stays in a
 * function-local static that later objects share. The constructor installs the handle and keeps
 * the previous one, which the destructor puts back. When the handle is null nothing is switched.
 */
#include "tests/support/comma_decimal_locale.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>

#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace corvella::testing {
namespace {

constexpr char kLocaleName[] = "da_DK.UTF-8";

#if defined(__SANITIZE_ADDRESS__)
// Allocations this thread makes during the object's lifetime are not reported as leaks.
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {};
#endif

// Holds one or the other: a loaded locale, or a null handle with the reason for it.
struct MadeLocale {
  locale_t locale = nullptr;
  std::string unavailable;
};

// Runs localedef without a shell; its output goes nowhere.
bool runLocaledef(const std::string& output, std::string& why) {
  std::string tool = "localedef";
  std::string input = "-i", source = "da_DK", charmapFlag = "-f", charmap = "UTF-8";
  char* argv[] = {tool.data(),    input.data(),
                  source.data(),  charmapFlag.data(),
                  charmap.data(), const_cast<char*>(output.c_str()),
                  nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why = "localedef cannot be run (install the libc-bin and locales packages)";
    return false;
  }
  int status = 0;
  // A caught signal can interrupt the wait, which is then started again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "localedef could not compile da_DK (install the locales package for its sources)";
    return false;
  }
  return true;
}

const MadeLocale& madeLocale() {
  static MadeLocale made = [] {
    MadeLocale result;
    static TempDir folder("corvella-locale");  // lives as long as the process
    std::string output = (folder / kLocaleName).string();
    if (!runLocaledef(output, result.unavailable)) return result;
    // newlocale() looks in LOCPATH when it is set; it is set only for this call.
    std::optional<std::string> previous;
    // Copied, since the setenv() below may invalidate the pointer that getenv() returned.
    if (const char* value = ::getenv("LOCPATH")) previous = value;
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    {
      // glibc's newlocale() keeps the search path it builds from LOCPATH for good: its
      // allocation, made once per process, is not ours to free or to report.
      [[maybe_unused]] LeakCheckPause pause;
      result.locale = ::newlocale(LC_NUMERIC_MASK, kLocaleName, static_cast<locale_t>(0));
    }
    if (previous) {
      ::setenv("LOCPATH", previous->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
    if (!result.locale) result.unavailable = "the compiled da_DK locale cannot be loaded";
    return result;
  }();
  return made;
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
  // uselocale() returns the locale it replaces, which is not null on success, so a non-null
  // previous_ also tells active() and the destructor that the switch took place.
  if (madeLocale().locale) previous_ = ::uselocale(madeLocale().locale);
}

CommaDecimalLocale::~CommaDecimalLocale() {
  if (previous_) ::uselocale(previous_);
}

const std::string& CommaDecimalLocale::unavailableReason() const { return madeLocale().unavailable; }

}  // namespace corvella::testing
