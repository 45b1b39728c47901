// Built with the linker wrapping fsync, fdatasync and renameat, so the test sees the order in which
// the code under test syncs files and renames them.
#include "platform/SafeFile.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

enum class Step { Sync, Rename };

struct Event {
    Step step;
    std::pair<dev_t, ino_t> file;
};

bool recording = false;
std::vector<Event> events;

void Record(Step step, const struct stat& st) {
    if (recording)
        events.push_back({step, {st.st_dev, st.st_ino}});
}

void RecordSync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        Record(Step::Sync, st);
}

} // namespace

extern "C" {
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_fsync(int fd) {
    RecordSync(fd);
    return __real_fsync(fd);
}

int __wrap_fdatasync(int fd) {
    RecordSync(fd);
    return __real_fdatasync(fd);
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    struct stat st {};
    if (::fstatat(fromFolder, from, &st, AT_SYMLINK_NOFOLLOW) == 0)
        Record(Step::Rename, st);
    return __real_renameat(fromFolder, from, toFolder, to);
}
}

// A file renamed into place was synced before the rename: a crash never leaves the name on a file
// whose data has not reached the disk.
TEST(AtomicReplace, EveryFileIsSyncedBeforeItIsRenamedIntoPlace) {
    struct Case {
        const char* way;
        std::function<void(const std::string& source, const std::string& target)> replace;
    };
    const Case cases[] = {
        {"contents",
         [](const std::string&, const std::string& target) {
             platform::AtomicReplaceContents(target, "new");
         }},
        {"writer",
         [](const std::string&, const std::string& target) {
             platform::AtomicReplace(target,
                                     [&](int fd) { platform::WriteAll(fd, "new", 3, target); });
         }},
        {"copy", [](const std::string& source,
                    const std::string& target) { platform::CopyFileAtomically(source, target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        testsupport::TempDir dir;
        const std::string source = dir.file("source"), target = dir.file("target");
        testsupport::WriteFile(source, "new");
        testsupport::WriteFile(target, "old");
        events.clear();
        recording = true;
        c.replace(source, target);
        recording = false;
        EXPECT_EQ(testsupport::ReadFile(target), "new");

        int renames = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].step != Step::Rename)
                continue;
            ++renames;
            bool synced = false;
            for (size_t j = 0; j < i; ++j)
                synced |= events[j].step == Step::Sync && events[j].file == events[i].file;
            EXPECT_TRUE(synced) << "rename " << renames;
        }
        EXPECT_EQ(renames, 1);
    }
}
