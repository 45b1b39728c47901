#include "crypto/BackupStore.h"

#include "crypto/EncryptedFile.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "crypto/StoreTestSupport.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "support/BackupCopies.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/DamagedFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::StoreBackupCopy;
using testsupport::WriteFile;

namespace {

const FileKey kKey = storetest::KeyFrom(21);

class BackupStoreTest : public ::testing::Test {
protected:
    BackupStoreTest() { number = CreateBackupStore(dir.path(), 1, kKey, ""); }
    BackupStoreAccess access(const FileKey& key = kKey) {
        return BackupStoreAccess{BackupStoreOf(dir.path(), number), key, &prompter};
    }
    uint64_t fileLength() { return platform::Stat(access().store.filePath).size; }
    std::string source(const std::string& name, size_t size) {
        const std::string path = dir.file("src/" + name);
        WriteFile(path, testsupport::RandomBytes(size, size * 31 + name.size()));
        return path;
    }
    std::string restore(const BackupStoreAccess& a, const std::string& path) {
        const auto location = FindBackupCopy(a, path);
        EXPECT_TRUE(location) << path;
        if (!location)
            return {};
        const std::string out = dir.file("restored");
        ExtractBackupCopy(a, *location, out);
        std::string data = ReadFile(out);
        ::unlink(out.c_str());
        return data;
    }

    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
    int64_t number = 0;
};

} // namespace

TEST_F(BackupStoreTest, MixedCopiesRestoreByteForByte) {
    std::vector<std::string> paths;
    for (const size_t size : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{1048577}}) {
        for (const char letter : {kCopyPlain, kCopyEncrypted, kCopyPlain}) {
            const std::string path =
                source(std::to_string(size) + letter + std::to_string(paths.size()), size);
            const BackupIndexEntry entry = StoreBackupCopy(access(), path, letter);
            EXPECT_EQ(entry.size, size);
            EXPECT_EQ(entry.storedLength, letter == kCopyPlain ? size : (size + 15) / 16 * 16);
            paths.push_back(path);
        }
    }
    for (const std::string& path : paths)
        EXPECT_EQ(restore(access(), path), ReadFile(path)) << path;

    // Lines as designed: the stored length with two decimals, the size behind the last separator.
    const std::string text = ReadBackupIndexText(access());
    EXPECT_NE(text.find(paths[1] + "\x7FN\x7F"
                                   "0.00\x7F"
                                   "0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(paths[10] + "\x7FN\x7F"
                                    "32.00\x7F"
                                    "17\r\n"),
              std::string::npos);
    EXPECT_TRUE(prompter.shown().empty());

    // Every copy ends where its line says it does: the index fits the file, and no longer does
    // once a byte is put in front of the copies.
    EXPECT_NO_THROW(ProveBackupStore(access()));
    const std::string file = access().store.filePath;
    WriteFile(file, "x" + ReadFile(file));
    EXPECT_THROW(ProveBackupStore(access()), ui::DamagedFile);
}

TEST(BackupIndexLine, SizesOf4GiBAndMoreAreKeptWhole) {
    const BackupIndexEntry entry{"/big/disk image", kCopyEncrypted, 5368709136, 5368709123};
    const std::string line = FormatBackupIndexEntry(entry);
    EXPECT_EQ(line, "/big/disk image\x7FN\x7F"
                    "5368709136.00\x7F"
                    "5368709123\r\n");
    const std::optional<BackupIndexEntry> back = ParseBackupIndexEntry(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storedLength, entry.storedLength);
    EXPECT_EQ(back->size, entry.size);
    EXPECT_EQ(back->path, entry.path);
}

// A copy made in place in pooled room holds the bytes the sink is handed for the same file, pushed
// in any pieces, in room whose runs end on a block or not (blocks of 16 and of 20 bytes, after a
// buffer that leaves 3 bytes of the first block used), and with the partly filled last block.
TEST(BackupCopyEncoder, ACopyMadeInPlaceHoldsTheBytesTheSinkIsHanded) {
    const std::string file = testsupport::RandomBytes(1000, 77);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    for (const char letter : {kCopyEncrypted, kCopyPlain}) {
        const BackupCopyFormat format{&kKey, BackupIv("/backup/Backup Index 1"), letter};
        std::string expected;
        BackupCopyEncoder whole(format, [&](const uint8_t* data, size_t size) {
            expected.append(reinterpret_cast<const char*>(data), size);
        });
        whole.push(bytes, file.size());
        whole.finish();
        for (const size_t blockSize : {16, 20}) {
            for (const size_t piece : {1, 7, 16, 33, 1000}) {
                SCOPED_TRACE(testing::Message()
                             << letter << " block " << blockSize << " piece " << piece);
                platform::BlockPool pool(blockSize, 2048 / blockSize);
                const platform::PooledBuffer before = pool.tryTake(3);
                platform::PooledBuffer room = pool.tryTake(expected.size());
                ASSERT_TRUE(room);
                BackupCopyEncoder inPlace(format, {});
                for (size_t at = 0; at < file.size(); at += piece)
                    inPlace.pushInto(bytes + at, std::min(piece, file.size() - at), room);
                inPlace.finishInto(room);
                std::string made;
                for (const iovec& run : room.pieces())
                    made.append(static_cast<const char*>(run.iov_base), run.iov_len);
                EXPECT_EQ(made, expected);
                EXPECT_EQ(inPlace.bytesIn(), file.size());
            }
        }
    }
}

// A line reads only as FormatBackupIndexEntry writes it: a length read from anything else could
// cut the Backup File at the wrong bytes.
TEST(BackupIndexLine, OnlyLinesAsTheWriterWritesThemRead) {
    const std::string del = "\x7F";
    const auto line = [&](const std::string& path, const std::string& letter,
                          const std::string& stored, const std::string& size) {
        return path + del + letter + del + stored + del + size;
    };
    struct Case {
        const char* what;
        std::string line;
        bool reads;
    };
    const Case cases[] = {
        {"an encrypted copy", line("/d/a", "N", "32.00", "17") + "\r\n", true},
        {"a plain copy without a line end", line("/d/a", "P", "17.00", "17"), true},
        {"an empty file", line("/d/a", "N", "0.00", "0") + "\n", true},
        {"an escaped path", line("/d/100%25%0A", "P", "1.00", "1"), true},
        {"a relative path", line("d/a", "P", "1.00", "1"), false},
        {"a control byte in the path", line("/d/\x01", "P", "1.00", "1"), false},
        {"a '%' that escapes nothing", line("/d/100%", "P", "1.00", "1"), false},
        {"another letter", line("/d/a", "X", "1.00", "1"), false},
        {"two letters", line("/d/a", "NP", "32.00", "17"), false},
        {"a length without its decimals", line("/d/a", "P", "17", "17"), false},
        {"a length with one decimal", line("/d/a", "P", "17.0", "17"), false},
        {"a length with a leading zero", line("/d/a", "P", "017.00", "17"), false},
        {"a length with a sign", line("/d/a", "P", "+17.00", "17"), false},
        {"a negative length", line("/d/a", "P", "-17.00", "17"), false},
        {"a length with a blank", line("/d/a", "P", " 17.00", "17"), false},
        {"a size with a leading zero", line("/d/a", "P", "17.00", "017"), false},
        {"a size with decimals", line("/d/a", "P", "17.00", "17.00"), false},
        {"a size with a blank behind it", line("/d/a", "P", "17.00", "17 "), false},
        {"an empty size", line("/d/a", "P", "0.00", ""), false},
        {"a plain length that is not the size", line("/d/a", "P", "16.00", "17"), false},
        {"an encrypted length of too few blocks", line("/d/a", "N", "16.00", "17"), false},
        {"an encrypted length of too many blocks", line("/d/a", "N", "48.00", "17"), false},
        {"three fields", "/d/a" + del + "P" + del + "1.00", false},
        {"five fields", line("/d/a", "P", "1.00", "1") + del + "1", false},
        {"a separator behind the last field", line("/d/a", "P", "1.00", "1") + del, false},
        {"an empty line", "\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseBackupIndexEntry(c.line).has_value(), c.reads) << c.what;
    EXPECT_EQ(ParseBackupIndexEntry(line("/d/100%25%0A", "P", "1.00", "1"))->path, "/d/100%\n");

    // A whole index: every line, and copies that lie within the Backup File when its size is
    // known.
    const BackupStore store{"/b/Backup Index 1", "/b/Backup File 1", "/b/Backup Seal 1", {}};
    const std::string text =
        line("/d/a", "N", "32.00", "17") + "\r\n" + line("/d/b", "P", "5.00", "5") + "\r\n";
    EXPECT_EQ(WholeBackupIndex(store, text, 37).size(), 2u);
    EXPECT_EQ(WholeBackupIndex(store, text, std::nullopt).size(), 2u);
    EXPECT_THROW(WholeBackupIndex(store, text, 36), ui::DamagedFile);
    EXPECT_THROW(WholeBackupIndex(store, text + "noise\r\n", std::nullopt), ui::DamagedFile);
    try {
        WholeBackupIndex(store, text, 0);
    } catch (const ui::DamagedFile& damaged) {
        EXPECT_EQ(damaged.path(), store.indexPath);
    }
}

TEST_F(BackupStoreTest, CopiesAreFoundByExactPath) {
    const std::string shorter = source("report.txt", 40), longer = source("report.txt.old", 50);
    StoreBackupCopy(access(), longer, kCopyEncrypted);
    StoreBackupCopy(access(), shorter, kCopyEncrypted);
    EXPECT_EQ(restore(access(), shorter), ReadFile(shorter));
    EXPECT_EQ(FindBackupCopy(access(), shorter)->offset, 64u);
    EXPECT_FALSE(FindBackupCopy(access(), dir.file("src/report")));
}

TEST_F(BackupStoreTest, CreatingAStoreNeverTruncatesOne) {
    StoreBackupCopy(access(), source("a", 100), kCopyPlain);
    const std::string before = ReadFile(access().store.filePath);
    const int64_t next = CreateBackupStore(dir.path(), number, kKey, "");
    EXPECT_EQ(next, number + 1);
    EXPECT_EQ(ReadFile(access().store.filePath), before);
    EXPECT_EQ(ReadFile(BackupFilePath(dir.path(), next)), "");
}

TEST_F(BackupStoreTest, AMissingBackupFileIsRepairedAndTheLossSaid) {
    const std::string a = source("a", 30), b = source("b", 20);
    StoreBackupCopy(access(), a, kCopyEncrypted);
    ::unlink(access().store.filePath.c_str());
    StoreBackupCopy(access(), b, kCopyEncrypted);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kMissingBackupFileMessage});
    EXPECT_FALSE(FindBackupCopy(access(), a));
    EXPECT_EQ(restore(access(), b), ReadFile(b));
}

TEST_F(BackupStoreTest, ExtractionBeyondTheEndIsRefused) {
    const std::string a = source("a", 100);
    StoreBackupCopy(access(), a, kCopyEncrypted);
    const auto location = FindBackupCopy(access(), a);
    ASSERT_TRUE(location);
    ASSERT_EQ(::truncate(access().store.filePath.c_str(), 96), 0);
    EXPECT_THROW(ExtractBackupCopy(access(), *location, dir.file("out")), platform::FileError);
    EXPECT_FALSE(platform::TryStat(dir.file("out")));
    // Read again, the index lists a copy the Backup File does not hold: it does not read whole.
    EXPECT_THROW(FindBackupCopy(access(), a), ui::DamagedFile);
}

TEST_F(BackupStoreTest, AFailedAppendCutsTheBackupFileBack) {
    StoreBackupCopy(access(), source("a", 100), kCopyPlain);
    const BackupStore store = access().store;
    const std::string fileBefore = ReadFile(store.filePath);
    const std::string indexBefore = ReadFile(store.indexPath);
    const std::string sealBefore = ReadFile(store.sealPath);
    // A folder where the new index is to be written: the commit fails once the copy is in.
    const std::string blocked = PreparedCommit::preparedPath(store.indexPath);
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    try {
        StoreBackupCopy(access(), source("b", 5000), kCopyEncrypted);
        ADD_FAILURE() << "the commit went ahead";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.path(), blocked);
    }
    EXPECT_EQ(ReadFile(store.filePath), fileBefore);
    EXPECT_EQ(ReadFile(store.indexPath), indexBefore);
    // It no longer says that an add appends behind the end.
    EXPECT_EQ(ReadFile(store.sealPath), sealBefore);
}

// An add killed while it appends leaves bytes behind the sealed end, and a seal that says, from
// before its first byte, that it was appending there: the next add cuts them off. Bytes there that
// no add was appending (copies of later commits beside an index put back from an earlier one, with
// the database of its commit) name the Backup File, and nothing is cut.
TEST_F(BackupStoreTest, BytesBehindTheEndAreCutOnlyWhereTheSealSaysAnAddWasAppendingThere) {
    const std::vector<std::string> paths = {source("a", 48), source("b", 25)};
    for (const std::string& path : paths)
        StoreBackupCopy(access(), path, kCopyEncrypted);
    const BackupStore store = access().store;
    const std::string file = ReadFile(store.filePath);
    const std::string c = source("c", 3000);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BackupStoreWriter writer(BackupStoreAccess{store, kKey, nullptr}, kCopyEncrypted);
        const platform::OpenedFile opened = platform::OpenRegularForRead(c);
        writer.append(opened.fd.get(), c, opened.facts.size);
        writer.waitWritten();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(fileLength(), file.size());
    EXPECT_NO_THROW(ProveBackupStore(access()));
    EXPECT_EQ(restore(access(), paths[1]), ReadFile(paths[1]));
    BackupStoreWriter(access(), kCopyEncrypted).rollback();
    EXPECT_EQ(ReadFile(store.filePath), file);

    // The same bytes behind the end with no add appending there.
    const std::string sealed = ReadFile(store.sealPath);
    EXPECT_FALSE(sealed.find(kAppendUnderWayLine) != std::string::npos);
    WriteFile(store.filePath, file + std::string(3008, 'x'));
    for (const auto& open : std::vector<std::function<void()>>{
             [&] { ProveBackupStore(access()); },
             [&] { BackupStoreWriter(access(), kCopyEncrypted).rollback(); }}) {
        try {
            open();
            ADD_FAILURE() << "the bytes behind the end were taken for an add's";
        } catch (const ui::DamagedFile& damaged) {
            EXPECT_EQ(damaged.path(), store.filePath);
            EXPECT_EQ(damaged.what(), BytesBehindCopiesText(store));
        }
    }
    EXPECT_EQ(ReadFile(store.filePath), file + std::string(3008, 'x'));
    EXPECT_EQ(ReadFile(store.sealPath), sealed);
}

// The first index line gets a length that fills no whole cipher block, whatever folder the test
// runs in, so a mark that took the stored (encrypted) length of the index could not pass.
TEST_F(BackupStoreTest, ARunIsRolledBackToItsMark) {
    std::string name = "a";
    while (FormatBackupIndexEntry({dir.file("src/" + name), kCopyEncrypted, 112, 100}).size() %
               16 !=
           5)
        name += "a";
    const std::string a = source(name, 100);
    StoreBackupCopy(access(), a, kCopyEncrypted);
    const std::string indexAtMark = ReadBackupIndexText(access());
    ASSERT_EQ(indexAtMark.size() % 16, 5u);
    BackupStoreWriter writer(access(), kCopyPlain);
    const BackupAppender::Mark mark = writer.mark();
    for (const std::string& path : {source("b", 10), source("c", 1000)}) {
        const platform::OpenedFile file = platform::OpenRegularForRead(path);
        writer.append(file.fd.get(), path, file.facts.size);
    }
    writer.rollbackTo(mark);
    testsupport::CommitBackupRun(writer, access());
    EXPECT_EQ(fileLength(), 112u);
    EXPECT_EQ(ReadBackupIndexText(access()), indexAtMark);
    EXPECT_EQ(restore(access(), a), ReadFile(a));
}

TEST_F(BackupStoreTest, RekeyingKeepsLengthsAndRestoresUnderTheNewKey) {
    const FileKey newKey = storetest::KeyFrom(22);
    std::vector<std::string> paths;
    for (const char letter : {kCopyPlain, kCopyEncrypted, kCopyPlain, kCopyEncrypted}) {
        paths.push_back(source(std::string(1, letter) + std::to_string(paths.size()),
                               17 + 1000 * paths.size()));
        StoreBackupCopy(access(), paths.back(), letter);
    }
    const BackupStore store = access().store;
    const std::string text = ReadBackupIndexText(access());
    const std::vector<BackupIndexEntry> entries = ReadBackupIndex(access());
    const std::string rekeyed = RekeyedCopyName(store.filePath);
    RekeyBackupFile(store, entries, kKey, newKey, rekeyed);
    EXPECT_EQ(platform::Stat(rekeyed).size, fileLength());
    ASSERT_EQ(::rename(rekeyed.c_str(), store.filePath.c_str()), 0);
    EncryptFromMemory(store.indexPath, text, newKey, store.iv);
    const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
    WriteSealFile(store.sealPath,
                  BackupStoreSeal(store, newKey, text, fileLength(), file.fd.get(), ""));
    for (const std::string& path : paths)
        EXPECT_EQ(restore(access(newKey), path), ReadFile(path)) << path;
}

// The seal holds for the index and the Backup File its commit wrote, under the key, and for
// nothing else: not for bytes put in front of copies that carry no tail (plain ones here), which
// nothing in the copies could show, nor for a seal made under another key.
TEST_F(BackupStoreTest, OnlyTheSealOfTheIndexAndFileCommittedTogetherUnderTheKeyHolds) {
    const std::vector<std::string> paths = {source("p", 48), source("q", 25)};
    for (const std::string& path : paths)
        StoreBackupCopy(access(), path, kCopyPlain);
    const BackupStore store = access().store;
    ASSERT_TRUE(ReadSealFile(store.sealPath));
    EXPECT_NO_THROW(ProveBackupStore(access()));

    const std::string file = ReadFile(store.filePath);
    WriteFile(store.filePath, "x" + file.substr(0, file.size() - 1));
    EXPECT_THROW(ProveBackupStore(access()), ui::DamagedFile);
    EXPECT_THROW(ReadBackupIndex(access()), ui::DamagedFile);
    WriteFile(store.filePath, file);
    EXPECT_NO_THROW(ReadBackupIndex(access()));

    const FileKey otherKey = storetest::KeyFrom(23);
    const platform::OpenedFile opened = platform::OpenRegularForRead(store.filePath);
    const std::string text = ReadBackupIndexText(access());
    WriteSealFile(store.sealPath,
                  BackupStoreSeal(store, otherKey, text, file.size(), opened.fd.get(), ""));
    EXPECT_THROW(ProveBackupStore(access()), ui::DamagedFile);
    WriteSealFile(store.sealPath,
                  BackupStoreSeal(store, kKey, text, file.size(), opened.fd.get(), ""));
    EXPECT_NO_THROW(ProveBackupStore(access()));
}

// Once an earlier build's files are brought up every store carries its seal, so one without it is
// damage: whatever its index then says (intact, a length moved between neighbours, two lines of
// equal length swapped, cut at a line end, 0 bytes), every operation names the missing seal and
// writes nothing. Before, a store without a seal was taken on the word of its copies' fit, which
// none of these shows.
TEST_F(BackupStoreTest, AStoreWithoutItsSealIsNamedByEveryOperationWhateverItsIndexSays) {
    const std::string a = source("a", 40), b = source("b", 1000), c = source("c", 45),
                      d = source("d", 25), added = source("new", 10);
    for (const std::string& path : {a, b, c})
        StoreBackupCopy(access(), path, kCopyEncrypted);
    StoreBackupCopy(access(), d, kCopyPlain);
    const BackupStore store = access().store;
    const std::string text = ReadBackupIndexText(access());
    std::vector<std::string> lines; // each with its line end
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    ASSERT_EQ(lines.size(), 4u);
    const auto line = [](const std::string& path, char letter, uint64_t stored, uint64_t size) {
        return FormatBackupIndexEntry({path, letter, stored, size});
    };

    struct Damage {
        const char* name;
        std::string index; // the index's plain text; 0 bytes stored where it is empty
    };
    const std::vector<Damage> damages = {
        {"none", text},
        {"a length moved between neighbours",
         line(a, kCopyEncrypted, 64, 50) + line(b, kCopyEncrypted, 992, 990) + lines[2] + lines[3]},
        {"lines of equal length swapped", lines[2] + lines[1] + lines[0] + lines[3]},
        {"cut at a line end", lines[0] + lines[1]},
        {"0 bytes", ""},
    };
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const auto rebuild = [&](CopyFate fateOfA) {
        PreparedCommit commit(dir.path());
        commit.plan({store.filePath, store.indexPath, store.sealPath});
        BackupRebuild plan;
        plan.decide = [&](const BackupIndexEntry& entry) {
            return entry.path == a ? fateOfA : CopyFate::Keep;
        };
        RebuildBackupStore(access(), plan, commit, "");
        commit.commit();
    };
    const std::vector<Operation> operations = {
        {"add", [&] { StoreBackupCopy(access(), added, kCopyEncrypted); }},
        {"removal", [&] { rebuild(CopyFate::Drop); }},
        {"renewal", [&] { rebuild(CopyFate::Replace); }},
        {"restore", [&] { FindBackupCopy(access(), b); }},
        {"password change's proof",
         [&] {
             const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
             const std::string stored = ReadBackupIndexText(access());
             ProveBackupEntries(store, kKey, stored,
                                WholeBackupIndex(store, stored, file.facts.size), file.fd.get());
         }},
    };
    const std::string file = ReadFile(store.filePath);
    ASSERT_EQ(::unlink(store.sealPath.c_str()), 0);
    for (const Damage& damage : damages) {
        if (damage.index.empty())
            WriteFile(store.indexPath, "");
        else
            EncryptFromMemory(store.indexPath, damage.index, kKey, store.iv);
        const std::string index = ReadFile(store.indexPath);
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(damage.name) + ", " + operation.name);
            try {
                operation.run();
                ADD_FAILURE() << "not named";
            } catch (const ui::DamagedFile& damaged) {
                EXPECT_EQ(damaged.path(), store.sealPath);
                EXPECT_EQ(damaged.what(), MissingBackupSealText(store.sealPath));
            }
            EXPECT_TRUE(ReadFile(store.filePath) == file);
            EXPECT_TRUE(ReadFile(store.indexPath) == index);
            EXPECT_FALSE(platform::TryStat(store.sealPath));
        }
    }
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each copy is kept, replaced in its place or dropped, and new copies go at the end; a kept copy's
// line keeps its bytes. A rebuild that fails part-way leaves the old store and nothing prepared.
TEST_F(BackupStoreTest, ARebuildKeepsReplacesAndDropsCopiesOrLeavesTheOldStore) {
    const std::string a = source("a", 70), b = source("b", 5000), c = source("c", 33),
                      d = source("d", 17);
    StoreBackupCopy(access(), a, kCopyPlain);
    StoreBackupCopy(access(), b, kCopyEncrypted);
    StoreBackupCopy(access(), c, kCopyEncrypted);
    const std::string keptLine = ReadBackupIndexText(access()).substr(0, a.size() + 17);
    WriteFile(b, "b, as it is now");

    const auto rebuild = [&](const std::string& replaced, const std::vector<std::string>& added) {
        PreparedCommit commit(dir.path());
        commit.plan({access().store.filePath, access().store.indexPath});
        BackupRebuild plan;
        plan.decide = [&](const BackupIndexEntry& entry) {
            if (entry.path == c)
                return CopyFate::Drop;
            return entry.path == replaced ? CopyFate::Replace : CopyFate::Keep;
        };
        plan.added = [&] { return added; };
        RebuildBackupStore(access(), plan, commit, "");
        EXPECT_EQ(commit.commit(), crypto::CommitState::Stored);
    };

    // Failures part-way: a replaced or an added file that can't be read, and a Backup File
    // shorter than its index says.
    const std::string fileBefore = ReadFile(access().store.filePath);
    const std::string indexBefore = ReadFile(access().store.indexPath);
    const std::vector<std::string> namesBefore = NamesIn(dir.path());
    const std::string gone = dir.file("src/gone");
    struct Failure {
        const char* what;
        std::vector<std::string> added;
        std::string away; // a file moved aside for the case
        uint64_t cutTo;   // the Backup File's length for the case
        std::string errorPath;
    };
    const std::vector<Failure> failures = {
        {"replaced file gone", {}, b, fileBefore.size(), b},
        {"added file gone", {d, gone}, "", fileBefore.size(), gone},
        {"short backup file", {d}, "", fileBefore.size() - 1, access().store.filePath},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        ASSERT_EQ(::truncate(access().store.filePath.c_str(), off_t(failure.cutTo)), 0);
        if (!failure.away.empty()) {
            ASSERT_EQ(::rename(failure.away.c_str(), gone.c_str()), 0);
        }
        try {
            rebuild(b, failure.added);
            ADD_FAILURE() << "no error";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.path(), failure.errorPath);
        } catch (const ui::DamagedFile& damaged) {
            EXPECT_EQ(damaged.path(), failure.errorPath); // the Backup File, which its seal names
        }
        if (!failure.away.empty()) {
            ASSERT_EQ(::rename(gone.c_str(), failure.away.c_str()), 0);
        }
        EXPECT_TRUE(ReadFile(access().store.filePath) == fileBefore.substr(0, failure.cutTo));
        EXPECT_TRUE(ReadFile(access().store.indexPath) == indexBefore);
        EXPECT_EQ(NamesIn(dir.path()), namesBefore);
        WriteFile(access().store.filePath, fileBefore);
    }

    rebuild(b, {d});
    const std::vector<BackupIndexEntry> entries = ReadBackupIndex(access());
    std::vector<std::string> paths;
    for (const BackupIndexEntry& entry : entries)
        paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{a, b, d}));
    EXPECT_EQ(entries[1].letter, kCopyEncrypted);
    EXPECT_EQ(ReadBackupIndexText(access()).substr(0, keptLine.size()), keptLine);
    for (const std::string& path : {a, b, d})
        EXPECT_TRUE(restore(access(), path) == ReadFile(path)) << path;
    EXPECT_EQ(fileLength(), 70u + 16u + 32u);
    EXPECT_EQ(NamesIn(dir.path()), namesBefore);
}

// Every writer that finds the Backup File gone says so in the same words and makes it again, with
// the lost copies gone from the index: the store reads whole after it.
TEST_F(BackupStoreTest, AMissingBackupFileIsSaidInTheSameWordsByEveryWriter) {
    const std::string a = source("a", 30);
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"append", [&] { StoreBackupCopy(access(), a, kCopyEncrypted); }},
        {"rebuild",
         [&] {
             PreparedCommit commit(dir.path());
             commit.plan({access().store.filePath, access().store.indexPath});
             RebuildBackupStore(access(), BackupRebuild{}, commit, "");
             commit.commit();
         }},
        {"rebuild cut short before its commit",
         [&] {
             PreparedCommit commit(dir.path());
             commit.plan({access().store.filePath, access().store.indexPath});
             BackupRebuild rebuild;
             rebuild.added = [&]() -> std::vector<std::string> {
                 platform::ThrowFileError(EIO, dir.file("src/added"));
             };
             EXPECT_THROW(RebuildBackupStore(access(), rebuild, commit, ""), platform::FileError);
         }},
        {"ensure", [&] { EnsureBackupStore(access()); }},
    };
    for (const auto& [what, write] : writers) {
        SCOPED_TRACE(what);
        StoreBackupCopy(access(), source("lost", 40), kCopyEncrypted);
        prompter.clear();
        ASSERT_EQ(::unlink(access().store.filePath.c_str()), 0);
        write();
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{"The backup file associated with this database does "
                                           "not exist!\n\nDarirudizi will try to repair the "
                                           "problem."});
        EXPECT_TRUE(platform::TryStat(access().store.filePath));
        EXPECT_NO_THROW(ProveBackupStore(access()));
        EXPECT_FALSE(FindBackupCopy(access(), dir.file("src/lost")));
    }
}

// A store made at a number whose earlier store is gone but for its seal (its index and Backup
// File deleted by hand, say) does not keep that seal, which sealed copies that are no longer
// there, but its own: the new store takes its first copy and gives it back without a word.
TEST_F(BackupStoreTest, ANewStoreRemovesASealLeftAtItsNumber) {
    StoreBackupCopy(access(), source("a", 100), kCopyEncrypted);
    const BackupStore earlier = access().store;
    ASSERT_TRUE(platform::TryStat(earlier.sealPath));
    const std::string earlierSeal = ReadFile(earlier.sealPath);
    ::unlink(earlier.filePath.c_str());
    ::unlink(earlier.indexPath.c_str());
    EXPECT_EQ(CreateBackupStore(dir.path(), number, kKey, ""), number);
    EXPECT_NE(ReadFile(earlier.sealPath), earlierSeal);
    EXPECT_NO_THROW(ProveBackupStore(access()));
    const std::string b = source("b", 20);
    StoreBackupCopy(access(), b, kCopyEncrypted);
    EXPECT_EQ(restore(access(), b), ReadFile(b));
    EXPECT_TRUE(prompter.texts().empty());
}
