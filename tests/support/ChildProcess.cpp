/*
 * Forks so that a body can change its limits or its user without touching the test process. An
 * exit code comes back directly, lines of text through a file.
 */
#include "support/ChildProcess.h"

#include "support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int RunInChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int code = 100;
        try {
            code = body();
        } catch (...) {
            // An exception must not leave the child's branch, or the copied test runner would go
            // on in the child.
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void LimitFileSize(uint64_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, so an unprivileged child cannot raise it again.
    const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
        ::_exit(102);
}

std::optional<std::vector<std::string>>
LinesAsNobody(const std::function<std::optional<std::vector<std::string>>()>& body) {
    // Opened to everyone, because the child creates the result file after it has become another
    // user.
    TempDir out;
    ::chmod(out.path().c_str(), 0777);
    const std::string result = out.file("lines");
    const int code = RunInChild([&] {
        // The group goes first: once root is given up, setgid would be refused.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 3;
        const std::optional<std::vector<std::string>> lines = body();
        if (!lines)
            return 4;
        std::ofstream file(result);
        for (const std::string& line : *lines)
            file << line << "\n";
        return file ? 0 : 5;
    });
    if (code != 0)
        return std::nullopt;
    std::vector<std::string> lines;
    std::ifstream file(result);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace testsupport
