#pragma once
// Runs one test of the running test binary again in a child process, for behaviour that
// only a new process shows (state kept between runs, once-per-process answers).
#include <string>

#include "tests/support/test_environment.h"

namespace corvella::testing {

// Runs the test named `test` ("Suite.Name") of this binary in a child process, with
// `variables` added to this process's environment; gives the child's exit status (0 when
// the test passed or was skipped), or -1 when it could not be run or did not exit.
int runTestInChildProcess(const std::string& test, const Variables& variables);

}  // namespace corvella::testing
