/*
 * Runs a program with its output piped back, and lets a test wait on what it prints or how it
 * ends. The constructor spawns the child and starts one collector thread, which reads the pipe to
 * its end and then reaps the child. The output, the closed flag and the exit status are shared
 * under one mutex, and each change to them wakes the waiting calls through one condition variable.
 * The destructor kills the child so that the collector can finish and be joined.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

extern char** environ;

namespace corvella::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Variables& variables) {
  std::vector<std::string> added;
  for (const auto& [name, value] : variables) added.push_back(name + "=" + value);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  // Pointers are taken only once the vector is complete, since growing it would move short strings
  // and leave the pointers dangling.
  for (auto& entry : added) env.push_back(entry.data());
  env.push_back(nullptr);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Close-on-exec, so that no other child started meanwhile holds the output open.
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  pid_t pid;
  int failed = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  // The parent's copy of the write end is closed by now on both outcomes; were it still open,
  // collect() would never see the end of the output.
  if (failed) {
    ::close(pipe[0]);
    return;
  }
  // Set before the thread starts, because collect() reads pid_ without the lock.
  pid_ = pid;
  collector_ = std::thread([this, readEnd = pipe[0]] { collect(readEnd); });
}

ChildProcess::~ChildProcess() {
  if (!started()) return;
  signal(SIGKILL);
  signal(SIGCONT);  // a stopped child dies only once it runs again
  collector_.join();
}

void ChildProcess::collect(int readEnd) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(readEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that every write end is closed, including copies inherited by the child's own
    // children.
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    output_.append(buffer, static_cast<std::size_t>(n));
    changed_.notify_all();
  }
  ::close(readEnd);
  {
    std::lock_guard lock(mutex_);
    outputClosed_ = true;
    changed_.notify_all();
  }
  // The end is read without reaping; the child is reaped under the lock, so that signal()
  // never reaches a process that took over its id.
  siginfo_t end{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &end, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  // A child ended by SIGKILL (9) gives 128 + 9 = 137.
  exitStatus_ = end.si_code == CLD_EXITED ? end.si_status : 128 + end.si_status;
  ::waitpid(pid_, nullptr, 0);
  changed_.notify_all();
}

void ChildProcess::signal(int signal) {
  std::lock_guard lock(mutex_);
  // Once reaped, the process id may belong to another process.
  if (started() && !exitStatus_) ::kill(pid_, signal);
}

bool ChildProcess::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A closed output ends the wait early, as no more text can come.
  changed_.wait_for(lock, timeout, [&] { return output_.find(text) != std::string::npos || outputClosed_; });
  return output_.find(text) != std::string::npos;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return exitStatus_.has_value(); });
  return exitStatus_;
}

std::string ChildProcess::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

int runTestInChildProcess(const std::string& test, const Variables& variables) {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  ChildProcess child(exe, {"--gtest_filter=" + test}, variables);
  std::optional<int> status = child.waitForExit(std::chrono::minutes(2));
  std::cout << child.output() << std::flush;
  return status.value_or(-1);
}

}  // namespace corvella::testing
