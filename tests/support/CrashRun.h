#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Runs body in a child process; true when the child was ended by SIGKILL. The body calls
// CrashNow() where the crash is wanted, so nothing of the program's clean-up runs after it.
bool EndsKilled(const std::function<void()>& body);
[[noreturn]] void CrashNow();

// The files under root (symlinks not followed) that a crash could have left in the clear: those
// named as a database's working copy, and those whose bytes hold plainText.
std::vector<std::string> PlainCopiesUnder(const std::string& root, std::string_view plainText);

} // namespace testsupport
