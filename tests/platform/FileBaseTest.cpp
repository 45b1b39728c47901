/*
 * Checks the basic file layer, mostly on real files in temporary folders: errno values become
 * numbered causes, Unix times become FileTime values, and mode, name and FAT attribute byte become
 * one attribute word. Failures travel as FileError, so many tests look at the cause it carries or
 * only that it was thrown. Where a result cannot be seen through the call itself, a second look
 * shows it: a hard link to a wiped file, a count of the names left in a folder, or the old
 * contents after a refused operation.
 */
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/FileTime.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"
#include "platform/Walker.h"
#include "platform/WritebackBehind.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"
#include "support/VfatMount.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/msdos_fs.h>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Several errno values share a cause, so the mapping cannot be turned back: ENOTDIR, ENAMETOOLONG
// and ELOOP all give 3. EINVAL falls together with EIO under 1, and 0 stays 0 for no error.
TEST(FileError, ErrnoMapsToCause) {
    const struct {
        int err;
        int cause;
    } cases[] = {
        {0, 0},       {ENOENT, 2},  {ENOTDIR, 3},    {ENAMETOOLONG, 3}, {ELOOP, 3},
        {EMFILE, 4},  {ENFILE, 4},  {EACCES, 5},     {EPERM, 5},        {EROFS, 5},
        {EISDIR, 6},  {ESPIPE, 9},  {ENOMEDIUM, 10}, {EBUSY, 11},       {ETXTBSY, 11},
        {ENOSPC, 13}, {EDQUOT, 13}, {EIO, 1},        {EINVAL, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileCauseFromErrno(c.err), c.cause) << "errno " << c.err;
}

// The texts are compared to the last character, including the trailing space after
// "SharingViolation." that a tidy-up would easily drop.
TEST(FileError, CauseNamesKeepTheirExactText) {
    EXPECT_STREQ(FileCauseName(0), "None.");
    EXPECT_STREQ(FileCauseName(10), "No media in the disk drive.");
    EXPECT_STREQ(FileCauseName(11), "SharingViolation. ");
    EXPECT_STREQ(FileCauseName(14), "EndOfFile.");
    EXPECT_STREQ(FileCauseName(15), "Generic.");
    const FileError e = FileError::FromErrno(ENOSPC, "/x");
    EXPECT_EQ(e.cause(), kCauseDiskFull);
    EXPECT_EQ(e.path(), "/x");
}

// A time is 64 bits, carried as two 32-bit halves in signed decimal text. All 36 pairs are tried,
// because a low half such as 0xFFFFFFFF must not spread its sign into the high half when they are
// joined again.
TEST(FileTime, HalvesRoundTripWithTheTopBitSet) {
    const uint32_t halves[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x9ABCDEF0u};
    for (const uint32_t high : halves) {
        for (const uint32_t low : halves) {
            const FileTime t = FileTime::FromHalves(high, low);
            const auto h = ParseFileTimeHalf(FormatFileTimeHalf(t.high()));
            const auto l = ParseFileTimeHalf(FormatFileTimeHalf(t.low()));
            ASSERT_TRUE(h && l);
            EXPECT_EQ(FileTime::FromHalves(*h, *l), t);
        }
    }
    // With the top bit set a half prints as a negative number: 0x80000000 is -2147483648, and
    // 0xFFFFFFFF is -1.
    EXPECT_EQ(FormatFileTimeHalf(0x80000000u), "-2147483648");
    EXPECT_EQ(FormatFileTimeHalf(0xFFFFFFFFu), "-1");
    // The whole text has to be a number; digits followed by anything else are refused, not cut
    // short.
    EXPECT_FALSE(ParseFileTimeHalf("12x"));
    EXPECT_FALSE(ParseFileTimeHalf(""));
}

TEST(FileTime, UnixEpochConversion) {
    // FileTime counts steps of 100 ns from the start of 1601, which lies 11644473600 seconds
    // before the Unix epoch. One second and 500 ns therefore add 10000000 + 5 steps.
    EXPECT_EQ(FileTimeFromUnix(0, 0).value, 116444736000000000ULL);
    EXPECT_EQ(FileTimeFromUnix(1, 500).value, 116444736010000005ULL);
    // One second before 1601 would be negative; it is held at 0, since the unsigned value would
    // otherwise wrap round to a far future time.
    EXPECT_EQ(FileTimeFromUnix(-11644473600LL - 1, 0).value, 0u);
    int64_t s = 0;
    uint32_t ns = 0;
    // The nanoseconds are a multiple of 100, so the way there and back loses nothing.
    FileTimeToUnix(FileTimeFromUnix(1700000000, 123456700), s, ns);
    EXPECT_EQ(s, 1700000000);
    EXPECT_EQ(ns, 123456700u);
}

TEST(FileFacts, AttributesFromModeAndName) {
    TempDir dir;
    WriteFile(dir.file("plain"), "x");
    WriteFile(dir.file(".hidden"), "x");
    WriteFile(dir.file("ro"), "x");
    ::chmod(dir.file("ro").c_str(), 0444);
    testsupport::MakeSymlink("plain", dir.file("link"));

    // kNormal stands only where no other attribute applies: the hidden and read-only files below
    // compare equal to their one bit, without it.
    EXPECT_EQ(Stat(dir.file("plain")).attributes, attr::kNormal);
    EXPECT_EQ(Stat(dir.file(".hidden")).attributes, attr::kHidden);
    EXPECT_EQ(Stat(dir.file("ro")).attributes, attr::kReadOnly);
    EXPECT_EQ(Stat(dir.path()).attributes & attr::kDirectory, attr::kDirectory);
    // The link leads to a plain file, so these bits show that Stat describes the link and does not
    // follow it.
    const FileFacts link = Stat(dir.file("link"));
    EXPECT_TRUE(link.isSymlink());
    EXPECT_TRUE(link.attributes & attr::kReparsePoint);

    testsupport::SetModifiedTime(dir.file("plain"), 1000000000, 0);
    EXPECT_EQ(Stat(dir.file("plain")).lastWrite, FileTimeFromUnix(1000000000, 0));
}

// On a FAT mount system and archive come from the file's attribute byte, read where every other
// attribute is, so a path, an open file and the walk all give the same word. Read-only stays the
// mode's (the file system keeps the two alike) and hidden stays the name's.
TEST(FileFacts, SystemAndArchiveComeFromTheFatAttributeByte) {
    TempDir dir;
    testsupport::VfatMount fat(dir.file("fat"));
    if (!fat.mounted())
        GTEST_SKIP() << fat.skipReason();
    struct Case {
        std::string name;
        uint32_t byte;
        uint32_t word;
    };
    const Case files[] = {
        {"plain", 0, attr::kNormal},
        {"archived", ATTR_ARCH, attr::kArchive},
        {"system", ATTR_SYS | ATTR_ARCH, attr::kSystem | attr::kArchive},
        {"readonly", ATTR_RO | ATTR_SYS, attr::kReadOnly | attr::kSystem},
        {"hiddenbyte", ATTR_HIDDEN, attr::kNormal},
        {".dotted", ATTR_ARCH, attr::kHidden | attr::kArchive},
    };
    std::map<std::string, uint32_t> expected;
    for (const Case& c : files) {
        const std::string path = fat.path() + "/" + c.name;
        WriteFile(path, "x");
        // The byte is set after the contents are written, because writing to a file on FAT turns
        // its archive bit on and "plain" would no longer be normal.
        testsupport::VfatMount::SetAttributes(path, c.byte);
        expected[path] = c.word;
    }
    const std::string folder = fat.path() + "/folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    testsupport::VfatMount::SetAttributes(folder, ATTR_SYS);
    expected[folder] = attr::kDirectory | attr::kSystem;

    for (const auto& [path, word] : expected) {
        EXPECT_EQ(Stat(path).attributes, word) << path;
        if (path != folder) {
            EXPECT_EQ(OpenRegularForRead(path).facts.attributes, word) << path;
        }
    }
    std::map<std::string, uint32_t> walked;
    WalkTree(fat.path(), {}, [&](const WalkEntry& entry) {
        walked[entry.path] = entry.facts.attributes;
        return WalkStep::Continue;
    });
    // Comparing whole maps also catches a path the walk missed or added. The mount's own folder is
    // not among the expected paths, so the walk must not report its starting point.
    EXPECT_EQ(walked, expected);
}

TEST(FileFacts, MissingPathThrowsItsCause) {
    TempDir dir;
    try {
        Stat(dir.file("nope"));
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), kCauseFileNotFound);
    }
}

TEST(SafeFile, OpenForReadRefusesAnythingButARegularFile) {
    TempDir dir;
    WriteFile(dir.file("f"), "data");
    testsupport::MakeSymlink("f", dir.file("link"));
    testsupport::MakeFifo(dir.file("fifo"));
    const OpenedFile f = OpenRegularForRead(dir.file("f"));
    EXPECT_EQ(f.facts.size, 4u);
    // Opening a FIFO for reading normally waits for a writer, and there is none here; the refusal
    // has to come without that wait.
    for (const char* name : {"link", "fifo"}) {
        try {
            OpenRegularForRead(dir.file(name));
            ADD_FAILURE() << name;
        } catch (const FileError& e) {
            EXPECT_EQ(e.cause(), kCauseInvalidFile) << name;
        }
    }
    EXPECT_THROW(OpenRegularForRead(dir.path()), FileError);
}

TEST(SafeFile, AtomicReplaceKeepsTheOldFileWhenTheWriteFails) {
    TempDir dir;
    const std::string path = dir.file("store");
    WriteFile(path, "old contents");
    EXPECT_THROW(AtomicReplace(path,
                               [&](int fd) {
                                   // The three bytes go to the descriptor handed in, not to the
                                   // file at path, so the throw that follows leaves the old
                                   // contents whole.
                                   WriteAll(fd, "new", 3, path);
                                   throw FileError(kCauseDiskFull, ENOSPC, path);
                               }),
                 FileError);
    EXPECT_EQ(ReadFile(path), "old contents");

    AtomicReplaceContents(path, "new contents");
    EXPECT_EQ(ReadFile(path), "new contents");
    // No temporary is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // One count covers both calls above: a temporary left by the failed replace would show here as
    // much as one left by the good one.
    EXPECT_EQ(entries, 1);
}

// A file written without a name of its own, an unnamed one or a temporary of ours, takes a name
// only where none is: a taken name is refused and keeps its file, and a temporary, once named,
// leaves no second name behind.
TEST(SafeFile, NamingAFileWrittenApartNeverReplacesOne) {
    TempDir dir;
    const UniqueFd folder = OpenFolderNoSymlinks(dir.path());
    WriteFile(dir.file("taken"), "kept");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "temporary");
        const std::string temporary = TemporaryName();
        UniqueFd fd = unnamed ? CreateUnnamedIn(folder.get())
                              : CreateExclusive(dir.file(temporary));
        ASSERT_TRUE(fd);
        WriteAll(fd.get(), "copy", 4, dir.file("copy"));
        // Both ways of naming return 0 or an errno value instead of throwing. The same file is
        // tried twice, so a refused name must leave it ready to take another.
        const auto name = [&](const std::string& as) {
            return unnamed ? NameUnnamedIn(fd.get(), folder.get(), as)
                           : NameTemporaryIn(folder.get(), temporary, as);
        };
        EXPECT_EQ(name("taken"), EEXIST);
        EXPECT_EQ(ReadFile(dir.file("taken")), "kept");
        const std::string free = unnamed ? "free" : "free too";
        EXPECT_EQ(name(free), 0);
        EXPECT_EQ(ReadFile(dir.file(free)), "copy");
    }
    // The three are "taken", "free" and "free too"; a temporary that kept its first name would
    // make a fourth.
    EXPECT_EQ(NamesInFolder(dir.path()).size(), 3u);
}

TEST(SafeFile, CreateExclusiveNeverFollowsASymlink) {
    TempDir dir;
    WriteFile(dir.file("target"), "keep");
    testsupport::MakeSymlink(dir.file("target"), dir.file("copy"));
    // removeStale clears away an old regular file, as the second half shows, but a symlink in its
    // place is still refused.
    EXPECT_THROW(CreateExclusive(dir.file("copy"), /*removeStale=*/true), FileError);
    EXPECT_EQ(ReadFile(dir.file("target")), "keep");

    WriteFile(dir.file("stale"), "old");
    UniqueFd fd = CreateExclusive(dir.file("stale"), /*removeStale=*/true);
    EXPECT_TRUE(fd);
    EXPECT_EQ(ReadFile(dir.file("stale")), "");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("stale").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The witness, a second hard link, shows what became of the file's blocks: a plain delete leaves
// the secret there, a wipe that stops early leaves its end.
TEST(SafeFile, WipeOverwritesTheWholeFileThenRemovesItAndRefusesASymlink) {
    TempDir dir;
    const std::string secret = dir.file("secret"), witness = dir.file("witness");
    // Nothing to overwrite, a middling size, and 3 MiB plus 5 bytes, whose odd end is lost if only
    // whole blocks are wiped.
    for (const size_t size : {size_t{0}, size_t{300000}, (size_t{3} << 20) + 5}) {
        WriteFile(secret, std::string(size, 'k'));
        testsupport::MakeHardLink(secret, witness);
        WipeFile(secret);
        EXPECT_FALSE(TryStat(secret)) << size;
        EXPECT_TRUE(testsupport::HoldsOnlyWipedBytes(witness, size)) << size;
        ::unlink(witness.c_str());
    }

    WriteFile(dir.file("target"), "keep");
    testsupport::MakeSymlink(dir.file("target"), dir.file("link"));
    EXPECT_THROW(WipeFile(dir.file("link")), FileError);
    EXPECT_EQ(ReadFile(dir.file("target")), "keep");
    EXPECT_TRUE(TryStat(dir.file("link")));
    EXPECT_THROW(WipeFile(dir.file("missing")), FileError);
}

// Two files hold the same bytes only when every byte agrees, in the last block as in the first: a
// size that agrees proves nothing.
TEST(SafeFile, SameBytesComparesEveryByteNotTheSizeAlone) {
    TempDir dir;
    const std::string one = dir.file("one"), other = dir.file("other");
    // Two full blocks and 10 bytes more, so the comparison has to handle a last block that is only
    // partly filled.
    const std::string bytes = std::string(2 * kIoBlockSize + 7, 'b') + "end";
    const auto changedAt = [&bytes](size_t at) {
        std::string changed = bytes;
        // 'x' occurs nowhere in the original bytes, so the copy differs at whichever place is
        // chosen.
        changed[at] = 'x';
        return changed;
    };
    const struct Case {
        const char* what;
        std::string otherBytes;
        bool same;
    } cases[] = {
        {"the same bytes", bytes, true},
        {"the first byte apart", changedAt(0), false},
        {"a byte apart in the second block", changedAt(kIoBlockSize + 1), false},
        {"the last byte apart", changedAt(bytes.size() - 1), false},
        {"a byte longer", bytes + "!", false},
    };
    WriteFile(one, bytes);
    for (const Case& c : cases) {
        WriteFile(other, c.otherBytes);
        // Both orders are tried, since a comparison led by the shorter file could take the longer
        // one for equal.
        EXPECT_EQ(SameBytes(one, other), c.same) << c.what;
        EXPECT_EQ(SameBytes(other, one), c.same) << c.what;
    }
    WriteFile(one, "");
    WriteFile(other, "");
    EXPECT_TRUE(SameBytes(one, other)) << "two empty files";
}

TEST(SafeFile, AFileWithTheLongestNameCanBeReplaced) {
    TempDir dir;
    // 255 bytes is the usual Linux limit for one name. A temporary named by adding to it could not
    // be created, so its name has to be short and independent of the file's.
    const std::string path = dir.file(std::string(255, 'n'));
    WriteFile(path, "old");
    AtomicReplaceContents(path, "new");
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_LT(BaseName(TemporaryNameBeside(path)).size(), 40u);
}

// The disk is set writing behind a file's appends, as they are counted (a start every 2 MiB, on a
// thread of its own) and asked again and again while they go on, and the helper is let go with
// asks still pending: the bytes are what was appended, and nothing waits for ever; also when what
// is written leaves the cache behind the appends.
TEST(WritebackBehind, AppendsComeOutWholeWhateverTheAsks) {
    for (const bool dropWritten : {false, true}) {
        SCOPED_TRACE(dropWritten);
        TempDir dir;
        const std::string path = dir.path() + "/appended";
        const platform::UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd);
        std::string expected;
        {
            // The inner scope ends the helper before the sync and the read, while the descriptor
            // it works on is still open.
            platform::WritebackBehind writeback(fd.get(), dropWritten);
            for (int i = 0; i < 200; ++i) {
                // The sizes grow by a byte each round, so blocks start off page boundaries and
                // writeback can meet a page that the next append still fills. The seed changes
                // too, so a block lost or out of place shows. In all about 12.5 MiB are written,
                // enough for several starts.
                const std::string block = testsupport::RandomBytes(65536 + i, i);
                platform::WriteAll(fd.get(), block.data(), block.size(), path);
                expected += block;
                writeback.wrote(block.size());
                writeback.start();
            }
        }
        platform::SyncData(fd.get(), path);
        // A plain truth check keeps a failure from printing megabytes of random bytes.
        EXPECT_TRUE(testsupport::ReadFile(path) == expected);
    }
}
