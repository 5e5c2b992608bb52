#pragma once
// Keeps the SDK's developer log out of the demo's printed report: every line goes to a
// file (one line each, with its level), and only lines that stop the process also to
// standard error.
#include <filesystem>

// Opens (replaces) the file and routes the developer log to it; false when it cannot be
// opened (the log then stays on standard error).
bool routeDeveloperLogToFile(const std::filesystem::path& file);
