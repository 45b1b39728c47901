/*
 * Stages a crash in a forked child and searches the files left behind. SIGKILL cannot be caught,
 * so no destructor or exit handler runs.
 */
#include "support/CrashRun.h"

#include "crypto/StorePaths.h"
#include "support/FixtureTree.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool EndsKilled(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    // A body that returns exits with 0 and gives false, which shows a crash point that was not
    // reached.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void CrashNow() {
    ::raise(SIGKILL);
    ::_exit(1);
}

std::vector<std::string> PlainCopiesUnder(const std::string& root, std::string_view plainText) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        // is_regular_file follows links, hence the separate symlink test.
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        // The name alone is enough, whatever the bytes; an empty plainText would match every file.
        if (path.ends_with(crypto::kDatabaseWorkingSuffix) ||
            ReadFile(path).find(plainText) != std::string::npos)
            found.push_back(path);
    }
    return found;
}

} // namespace testsupport
