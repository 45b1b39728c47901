/*
 * Notes the device and inode of each descriptor synced, then passes the call on to the real
 * function. WasSynced looks a name up by the same pair, so a rename after the sync does not
 * matter. The mutex and the atomic let syncs come from several threads.
 */
#include "support/SyncRecorder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace testsupport {

namespace {

std::mutex g_mutex;
std::set<std::pair<dev_t, ino_t>> g_synced;
std::atomic<int> g_folderSyncError{0};

bool IsFolder(int fd) {
    struct stat facts {};
    return ::fstat(fd, &facts) == 0 && S_ISDIR(facts.st_mode);
}

int RefusedFolderSync(int fd) {
    // Read once, so the value tested is the value returned even if FailFolderSyncs runs meanwhile.
    const int error = g_folderSyncError;
    return error != 0 && IsFolder(fd) ? error : 0;
}

void RecordSync(int fd) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0)
        return;
    const std::lock_guard lock(g_mutex);
    g_synced.emplace(facts.st_dev, facts.st_ino);
}

} // namespace

bool WasSynced(int folder, const char* name) {
    struct stat facts {};
    if (::fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const std::lock_guard lock(g_mutex);
    return g_synced.contains({facts.st_dev, facts.st_ino});
}

void ForgetSyncs() {
    const std::lock_guard lock(g_mutex);
    g_synced.clear();
}

void FailFolderSyncs(int error) {
    g_folderSyncError = error;
}

} // namespace testsupport

extern "C" {
int __real_fsync(int fd);
int __real_fdatasync(int fd);

int __wrap_fsync(int fd) {
    if (const int error = testsupport::RefusedFolderSync(fd)) {
        errno = error;
        return -1;
    }
    // Recorded before the real call, so a sync that then fails still counts; a refused one above
    // does not.
    testsupport::RecordSync(fd);
    return __real_fsync(fd);
}

int __wrap_fdatasync(int fd) {
    testsupport::RecordSync(fd);
    return __real_fdatasync(fd);
}
}
