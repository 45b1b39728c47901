// Built with the linker wrapping fsync, fdatasync and renameat, so the test sees the order in which
// the code under test syncs files and renames them.
#include "platform/SafeFile.h"
#include "support/FixtureTree.h"
#include "support/SyncRecorder.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

bool recording = false;
// For each rename while recording: whether the file renamed had been synced.
std::vector<bool> renamedSynced;

} // namespace

extern "C" {
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (recording)
        renamedSynced.push_back(testsupport::WasSynced(fromFolder, from));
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
        testsupport::ForgetSyncs();
        renamedSynced.clear();
        recording = true;
        c.replace(source, target);
        recording = false;
        EXPECT_EQ(testsupport::ReadFile(target), "new");

        for (size_t i = 0; i < renamedSynced.size(); ++i)
            EXPECT_TRUE(renamedSynced[i]) << "rename " << i + 1;
        EXPECT_EQ(renamedSynced.size(), 1u);
    }
}
