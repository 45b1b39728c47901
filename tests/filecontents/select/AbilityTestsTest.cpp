/*
 * Checks how a file is judged to have a chosen ability: communication by a name in a program
 * file's bytes, core system by where a program file lies, cookies by the exact file name. The last
 * two decide from the candidate's facts, so their tests describe files that don't exist, while
 * communication is tested on real ones. One match is enough, yet the other chosen tests still run,
 * and a failed reading is reported through the context's prompter.
 */
#include "filecontents/select/AbilityTests.h"

#include "CandidateFiles.h"
#include "platform/MountTable.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using filecontents::AbilityChoice;
using filecontents::Candidate;
using filecontents::CriterionContext;
using filecontents::FileHasAbility;
using filecontents::Verdict;

// The three flags are positional: communication, core system, cookies.
constexpr AbilityChoice kCommunicate{true, false, false};
constexpr AbilityChoice kCoreSystem{false, true, false};
constexpr AbilityChoice kCookies{false, false, true};

// A candidate that only its facts describe: the tests that decide from facts never open it, so
// none of these files exist.
Candidate Described(const std::string& path, uint32_t mode = 0100644, uint64_t size = 100,
                    platform::FileKind kind = platform::FileKind::Regular) {
    Candidate candidate = testsupport::MissingCandidate(path, size);
    // mode has the file type bits as well, 0100644 being a regular file with 0644, so a caller
    // that changes kind should pass a mode that agrees.
    candidate.kind = kind;
    candidate.mode = mode;
    return candidate;
}

TEST(AbilityTests, ProgramFilesByExtensionLibraryEndingOrExecuteBit) {
    // Any one execute bit is enough: 0744 has just the owner's, 0641 just the others'. A library
    // ending may be followed by a dot and more, so libc.so.6 and ext4.ko.xz count, but in libc.sox
    // the x follows without a dot.
    const struct {
        const char* name;
        uint32_t mode;
        bool program;
    } cases[] = {
        {"setup.exe", 0644, true},  {"SETUP.EXE", 0644, true}, {"Setup.Exe", 0644, true},
        {"x.Dll", 0644, true},      {"x.oCx", 0644, true},     {"x.sys", 0644, true},
        {"x.MSC", 0644, true},      {"x.ex", 0644, false},     {"tool", 0644, false},
        {"tool", 0755, true},       {"tool", 0744, true},      {"tool", 0641, true},
        {"libc.so", 0644, true},    {"libc.so.6", 0644, true}, {"ext4.ko", 0644, true},
        {"ext4.ko.xz", 0644, true}, {"libc.sox", 0644, false}, {"notes.txt", 0644, false},
        {".exe", 0644, false}, // a dot file's name has no extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(filecontents::LooksLikeProgram(c.name, c.mode), c.program) << c.name;
    // The extension is the file name's own, never a folder's.
    EXPECT_FALSE(filecontents::IsProgramFile(Described("/data/dir.exe/tool")));
    // Only a regular file is a program file.
    EXPECT_FALSE(filecontents::IsProgramFile(
        Described("/usr/bin/link.exe", 0120777, 20, platform::FileKind::Symlink)));
}

TEST(AbilityTests, CookieIndexFilesByTheirExactName) {
    for (const char* name : {"index.dat", "cookies.sqlite", "Cookies"})
        EXPECT_EQ(FileHasAbility(Described(std::string("/any/folder/") + name), kCookies, {}),
                  Verdict::Match)
            << name;
    for (const char* name : {"INDEX.DAT", "index.dat.bak", "cookies", "Cookies.sqlite"})
        EXPECT_EQ(FileHasAbility(Described(std::string("/any/folder/") + name), kCookies, {}),
                  Verdict::NoMatch)
            << name;
    EXPECT_EQ(
        FileHasAbility(Described("/any/index.dat", 040755, 4096, platform::FileKind::Directory),
                       kCookies, {}),
        Verdict::NoMatch);
    EXPECT_EQ(FileHasAbility(Described("/any/index.dat"), kCommunicate, {}), Verdict::NoMatch);
}

TEST(AbilityTests, CoreSystemFilesBySystemFolderOrTheSystemFolderOfADrive) {
    // Two mounts in the format of /proc/self/mountinfo, where the fifth field is the mount point:
    // the root and a drive at /mnt/c.
    const platform::MountTable mounts =
        platform::MountTable::Parse("23 1 253:1 / / rw - ext4 /dev/vda1 rw\n"
                                    "40 23 8:17 / /mnt/c rw - ntfs3 /dev/sdb1 rw\n");
    // A core file must be a program file, which README.txt is not, and lie in the right place. On
    // a mount, the first name below the mount point must begin with WINDOWS or WINNT in capitals.
    // Only the beginning counts, so WINDOWS.OLD and even the file /mnt/c/WINNT.dll pass.
    // /mnt/WINDOWS fails because /mnt is no mount point, and seen from the root its first name is
    // mnt.
    const struct {
        const char* path;
        uint32_t mode;
        bool core;
    } cases[] = {
        {"/usr/bin/ls", 0100755, true},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", 0100644, true},
        {"/usr/libexec/helper", 0100755, true},
        {"/sbin/init", 0100755, true},
        {"/boot/vmlinuz.exe", 0100644, true},
        {"/usr/bin/README.txt", 0100644, false},
        {"/usr/local/bin/tool", 0100755, false},
        {"/usr/binaries/tool", 0100755, false},
        {"/opt/app/lib.so", 0100644, false},
        {"/mnt/c/WINDOWS/notepad.exe", 0100644, true},
        {"/mnt/c/WINDOWS/system32/kernel32.dll", 0100644, true},
        {"/mnt/c/Windows/notepad.exe", 0100644, false},
        {"/mnt/c/WINDOWS/readme.txt", 0100644, false},
        {"/mnt/c/Apps/WINDOWS/x.dll", 0100644, false},
        {"/mnt/c/WINDOWS.OLD/x.dll", 0100644, true},
        {"/mnt/c/WINNT40/x.dll", 0100644, true},
        {"/mnt/c/WINNT.dll", 0100644, true},
        {"/WINDOWS/x.dll", 0100644, true},
        {"/mnt/WINDOWS/x.dll", 0100644, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            FileHasAbility(Described(c.path, c.mode), kCoreSystem, {nullptr, true, {}, &mounts}),
            c.core ? Verdict::Match : Verdict::NoMatch)
            << c.path;
    }
    // Without a mount table only the system folders count.
    EXPECT_FALSE(filecontents::IsCoreSystemPath("/WINDOWS/x.dll", nullptr));
    // This function judges the path alone, so x needs neither an extension nor an execute bit
    // here.
    EXPECT_TRUE(filecontents::IsCoreSystemPath("/usr/sbin/x", nullptr));
}

struct ReadCase {
    const char* what;
    std::string name;
    uint32_t mode;
    // The bytes may include zeros, so the MZ case gives its length: 4 bytes, 10 for the name, one
    // zero and the literal's own terminator make 16.
    std::string contents;
    bool communicates;
};

TEST(AbilityTests, CommunicationByANameInAProgramFilesBytes) {
    const testsupport::TempDir dir;
    std::string acrossBlocks(3 << 20, '\0');
    // GetAddrInfo has 11 letters and starts 5 bytes before the 1 MiB mark, so GetAd lies on one
    // side and drInfo on the other. As many bytes are replaced as put in, which keeps the length
    // at 3 MiB.
    acrossBlocks.replace((1 << 20) - 5, 11, "GetAddrInfo");
    // Ten bytes is the smallest size that can match: ws2_32.dll fills it exactly, while libssl.so
    // has nine. "ELF" is a separate literal because its E would otherwise be read as part of the
    // hex escape.
    const ReadCase cases[] = {
        {"name alone, ten bytes", "a.dll", 0644, "ws2_32.dll", true},
        {"name in another case", "b.EXE", 0644, std::string("MZ\0\0WS2_32.DLL\0", 16), true},
        {"mixed case", "c.Dll", 0644, "xx WsOcK32.Dll xx", true},
        {"a library of this system", "libfoo.so.1", 0644, "..libcurl.so.4..", true},
        {"executable without extension", "tool", 0755,
         "\x7F"
         "ELF..gethostbyname..",
         true},
        {"name across a block end", "big.so", 0644, acrossBlocks, true},
        {"not a program file", "notes.txt", 0644, "uses ws2_32.dll here", false},
        {"only the start of a name", "d.dll", 0644, "xxxx wininet.dl", false},
        {"a name cut by the end of the file", "e.dll", 0644, "xxxxxxxxxxxxx libssl.s", false},
        {"nine bytes are too few, whatever they hold", "f.so", 0644, "libssl.so", false},
    };
    for (const ReadCase& c : cases) {
        const std::string path = dir.file(c.name);
        testsupport::WriteFile(path, c.contents);
        ::chmod(path.c_str(), c.mode);
        // Built from the path alone, so the contents and the mode must already be on the file.
        const testsupport::FileCandidate file(path);
        testsupport::ScriptedPrompter prompter;
        EXPECT_EQ(FileHasAbility(file.candidate(), kCommunicate, {&prompter, true, {}, nullptr}),
                  c.communicates ? Verdict::Match : Verdict::NoMatch)
            << c.what;
        EXPECT_TRUE(prompter.texts().empty()) << c.what;
    }
}

TEST(AbilityTests, AFileThatCannotBeReadLacksOnlyCommunication) {
    const testsupport::TempDir dir;
    // Never written, so opening it fails. Its extension still makes it a program file and, with
    // the mount point below, its place makes it a core system file.
    const std::string gone = dir.file("WINNT.dll");
    testsupport::WriteFile(dir.file("tool"), "gethostbyname");
    ::chmod(dir.file("tool").c_str(), 0755);
    testsupport::MakeSymlink(dir.file("tool"), dir.file("link"));
    const testsupport::FileCandidate link(dir.file("link"));
    const platform::MountTable mounts =
        platform::MountTable::Parse("23 1 253:1 / " + dir.path() + " rw - ext4 /dev/vda1 rw\n");
    testsupport::ScriptedPrompter prompter;
    const CriterionContext context{&prompter, true, {}, &mounts};

    EXPECT_EQ(FileHasAbility(testsupport::MissingCandidate(gone, 100), kCommunicate, context),
              Verdict::NoMatch);
    // A symlink is never followed to the program it names.
    EXPECT_EQ(FileHasAbility(link.candidate(), kCommunicate, context), Verdict::NoMatch);
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Couldn't check " + gone + "\nReason: FileNotFound.",
                                        "Couldn't check " + link.path + "\nReason: InvalidFile."}));
    // The core-system test never opens the file, so the same file still counts by its place,
    // whatever its size.
    prompter.clear();
    const AbilityChoice both{true, true, false};
    // At 5 bytes the file is below the ten that the communication test needs, so no reading is
    // tried and no message comes; the match is by place.
    EXPECT_EQ(FileHasAbility(testsupport::MissingCandidate(gone, 5), both, context),
              Verdict::Match);
    EXPECT_TRUE(prompter.texts().empty());

    // Every chosen test runs, whatever an earlier one found: a file that an ability already
    // matches is still told of when the communication test cannot read it.
    const std::string cookies = dir.file("Cookies");
    const struct {
        const char* what;
        Candidate candidate;
        AbilityChoice choice;
        std::string path;
    } matchedAnyway[] = {
        {"by its place", testsupport::MissingCandidate(gone, 100), both, gone},
        {"by its name", Described(cookies, 0100755), {true, false, true}, cookies},
        {"by both", Described(gone, 0100644), {true, true, true}, gone},
    };
    for (const auto& c : matchedAnyway) {
        prompter.clear();
        EXPECT_EQ(FileHasAbility(c.candidate, c.choice, context), Verdict::Match) << c.what;
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Couldn't check " + c.path +
                                                              "\nReason: FileNotFound."}))
            << c.what;
    }
}

TEST(AbilityTests, NoAbilityChosenMatchesNothing) {
    // The file would pass for core system and for cookies, so the empty choice alone decides.
    EXPECT_EQ(FileHasAbility(Described("/usr/bin/index.dat", 0100755), {}, {}), Verdict::NoMatch);
}

} // namespace
