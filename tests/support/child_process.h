#pragma once
// Child processes of a test: a program the test runs beside it (a broker, a tool), or one
// test of the running test binary run again in a new process, for behaviour that only a
// new process shows (state kept between runs, once-per-process answers).
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/test_environment.h"

namespace corvella::testing {

// A program running as a child of the test, its standard output and error collected into
// one text. Every wait has a bound; the destructor kills a child still running.
class ChildProcess {
 public:
  // Starts `program` (a path, or a name looked up in PATH) with `arguments`, in this
  // process's environment plus `variables`.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const Variables& variables = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends `signal` while the child has not been reaped.
  void signal(int signal);
  // Waits until the output holds `text`; false after `timeout` or once the child closed
  // its output without writing it.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout);
  // Waits for the child's end: its exit status, 128 + the signal that ended it, or
  // nullopt when it was not started or is still running after `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  std::string output() const;

 private:
  void collect(int readEnd);

  pid_t pid_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  bool outputClosed_ = false;
  std::optional<int> exitStatus_;
  std::thread collector_;
};

// Runs the test named `test` ("Suite.Name") of this binary in a child process, with
// `variables` added to this process's environment, and passes its output on; gives the
// child's exit status (0 when the test passed or was skipped), or -1 when it could not be
// run or did not end within two minutes.
int runTestInChildProcess(const std::string& test, const Variables& variables);

}  // namespace corvella::testing
