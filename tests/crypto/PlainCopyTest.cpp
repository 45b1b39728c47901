#include "crypto/PlainCopy.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "crypto/StoreTestSupport.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const FileKey kKey = storetest::KeyFrom(7);

StoreCall Quiet() {
    return StoreCall{MissingInput::Throw, {}, nullptr, nullptr};
}

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

// Plaintext on both sides of the first block a wipe writes, so a wipe that stops early shows.
std::string SecretText() {
    return "SECRET first line\r\n" + std::string(platform::kIoBlockSize, 'x') +
           "\r\nSECRET last line\r\n";
}

// Where the disk fills in the child of LinkAtFullDisk: past the first block of SecretText().
constexpr uint64_t kFullDiskAt = platform::kIoBlockSize + 10;

char g_linkFrom[4096];
char g_linkTo[4096];
volatile sig_atomic_t g_linked = 0;

void LinkWhenFull(int) {
    if (!g_linked)
        g_linked = ::link(g_linkFrom, g_linkTo) == 0;
}

// For a child: files stop growing at limit bytes, as on a full disk, and the first write that
// fails for it links the file at path to witness before it returns, so the witness keeps the data
// the file held whatever is done with that name afterwards.
void LinkAtFullDisk(const std::string& path, const std::string& witness, uint64_t limit) {
    ::snprintf(g_linkFrom, sizeof g_linkFrom, "%s", path.c_str());
    ::snprintf(g_linkTo, sizeof g_linkTo, "%s", witness.c_str());
    testsupport::LimitFileSize(limit);
    struct sigaction action {};
    action.sa_handler = LinkWhenFull;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace

TEST(PlainCopy, LivesInMemoryUnlessItsSizeForbids) {
    struct Case {
        uint64_t memoryLimit;
        bool onDiskAtFirst;
        bool onDiskAtLast; // it grew past the limit
    };
    for (const Case c : {Case{1 << 20, false, false}, Case{4, true, true}, Case{8, false, true}}) {
        testsupport::TempDir dir;
        const std::string name = DatabaseWorkingCopyName(dir.file("db"));
        {
            PlainCopy copy = PlainCopy::Create(name, 5, c.memoryLimit);
            EXPECT_EQ(copy.onDisk(), c.onDiskAtFirst);
            EXPECT_EQ(Exists(name), c.onDiskAtFirst);
            copy.append("one\r\n");
            copy.append("two\r\n");
            EXPECT_EQ(copy.onDisk(), c.onDiskAtLast);
            EXPECT_EQ(Exists(name), c.onDiskAtLast);
            if (c.onDiskAtLast) {
                EXPECT_EQ(platform::Stat(name).mode & 0777, 0600u);
                EXPECT_EQ(ReadFile(name), "one\r\ntwo\r\n");
            }
            copy.cutBack(5);
            EXPECT_EQ(copy.readAll(), "one\r\n");
            copy.rewrite("three\n");
            copy.append("four\n");
            EXPECT_EQ(copy.readAll(), "three\nfour\n");
            PlainCopy moved = std::move(copy);
            EXPECT_EQ(moved.size(), 11u);
        }
        EXPECT_FALSE(Exists(name)) << c.memoryLimit;
    }
}

// A write stopped part-way (by a child's file-size limit, as by a full disk) leaves the copy at its
// last whole line: the next line follows it, and what is stored holds no torn entry.
TEST(PlainCopy, AFailedAppendLeavesTheLastWholeLine) {
    for (const bool inMemory : {true, false}) {
        testsupport::TempDir dir;
        const std::string db = dir.file("sales.db");
        const int code = testsupport::RunInChild([&] {
            PlainCopy copy =
                PlainCopy::Create(DatabaseWorkingCopyName(db), 1, inMemory ? 1 << 20 : 0);
            copy.append("one\r\n");
            testsupport::LimitFileSize(64);
            try {
                copy.append(std::string(100, 'x') + "\r\n");
                return 1;
            } catch (const platform::FileError&) {
            }
            copy.append("two\r\n");
            EncryptDatabaseCopy(db, copy, kKey);
            return 0;
        });
        ASSERT_EQ(code, 0) << inMemory;
        EXPECT_EQ(DecryptBytes(ReadFile(db), kKey, DatabaseIv(db)), "one\r\ntwo\r\n") << inMemory;
    }
}

TEST(PlainCopy, DatabaseComesBackThroughTheCopyByteForByte) {
    // A long name leaves little room beside it for the temporary that replaces the file.
    for (const std::string& name : {std::string("sales.db"), std::string(250, 'd')}) {
        testsupport::TempDir dir;
        const std::string db = dir.file(name);
        const std::string text = SecretText();
        std::string sealWritten;
        {
            PlainCopy copy = PlainCopy::Create(DatabaseWorkingCopyName(db), text.size());
            copy.append(text);
            sealWritten = EncryptDatabaseCopy(db, copy, kKey);
        }
        EXPECT_EQ(DecryptBytes(ReadFile(db), kKey, DatabaseIv(db)), text);
        // The seal made while writing, over several blocks and a partly filled last one, is the
        // one a check reads from the stored file.
        EXPECT_EQ(sealWritten, SealOfFile(db));
        const PlainCopy back = DecryptDatabaseCopy(db, kKey, Quiet());
        EXPECT_FALSE(back.onDisk());
        EXPECT_FALSE(Exists(DatabaseWorkingCopyName(db)));
        EXPECT_EQ(back.readAll(), text);
    }
}

// A second hard link keeps the data blocks the copy had: a copy only unlinked still shows its
// plaintext there, a wiped one shows the last pass.
TEST(PlainCopy, APlainCopyOnDiskIsWipedNeverOnlyUnlinked) {
    struct Case {
        const char* way;
        std::function<void(const std::string& db, const std::string& witness)> leave;
        uint64_t wiped = SecretText().size(); // what stood on disk
    };
    const auto linkTo = [](const std::string& path, const std::string& witness) {
        ASSERT_EQ(::link(path.c_str(), witness.c_str()), 0);
    };
    const auto stale = [&](const std::string& db, const std::string& witness) {
        WriteFile(DatabaseWorkingCopyName(db), SecretText()); // left by a crash
        linkTo(DatabaseWorkingCopyName(db), witness);
    };
    const Case cases[] = {
        {"the copy ends",
         [&](const std::string& db, const std::string& witness) {
             PlainCopy copy = PlainCopy::OnDisk(DatabaseWorkingCopyName(db));
             copy.append(SecretText());
             linkTo(copy.name(), witness);
         }},
        {"the copy is rewritten",
         [&](const std::string& db, const std::string& witness) {
             PlainCopy copy = PlainCopy::OnDisk(DatabaseWorkingCopyName(db));
             copy.append(SecretText());
             linkTo(copy.name(), witness);
             copy.rewrite("short\n");
             EXPECT_EQ(ReadFile(copy.name()), "short\n");
         }},
        {"a decrypt into memory finds a stale copy",
         [&](const std::string& db, const std::string& witness) {
             stale(db, witness);
             EXPECT_EQ(DecryptDatabaseCopy(db, kKey, Quiet()).readAll(), "entry\r\n");
         }},
        {"a decrypt to disk finds a stale copy",
         [&](const std::string& db, const std::string& witness) {
             stale(db, witness);
             const std::string plain = DatabaseWorkingCopyName(db);
             ASSERT_TRUE(DecryptFile(db, plain, kKey, DatabaseIv(db), Quiet()));
             EXPECT_EQ(ReadFile(plain), "entry\r\n");
             ::unlink(plain.c_str());
         }},
        {"the list view's database cannot be read",
         [&](const std::string& db, const std::string& witness) {
             stale(db, witness);
             WriteFile(db, "seventeen bytes!!");
             int unreadable = 0;
             EXPECT_THROW(
                 DecryptDatabaseCopy(db, kKey, CallFor(kOpenDatabaseDecrypt, nullptr, &unreadable)),
                 platform::FileError);
             EXPECT_EQ(unreadable, 1);
         }},
        {"a move to disk fails part-way",
         [&](const std::string& db, const std::string& witness) {
             const int code = testsupport::RunInChild([&] {
                 PlainCopy copy =
                     PlainCopy::Create(DatabaseWorkingCopyName(db), 1, SecretText().size() + 16);
                 copy.append(SecretText());
                 LinkAtFullDisk(copy.name(), witness, kFullDiskAt);
                 try {
                     copy.append(std::string(32, 'y')); // past the limit: the copy moves
                     return 1;
                 } catch (const platform::FileError&) {
                 }
                 // What the copy holds is still whole, in memory.
                 return !copy.onDisk() && copy.readAll() == SecretText() ? 0 : 2;
             });
             EXPECT_EQ(code, 0);
         },
         kFullDiskAt},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string db = dir.file("sales.db"), witness = dir.file("witness");
        WriteFile(db, EncryptBytes("entry\r\n", kKey, DatabaseIv(db)));
        c.leave(db, witness);
        const std::string left = ReadFile(witness);
        EXPECT_TRUE(left == std::string(c.wiped, '\xFF'))
            << c.way << ": " << left.size() << " bytes, plaintext "
            << (left.find("SECRET") != std::string::npos ? "left" : "gone");
        EXPECT_FALSE(Exists(DatabaseWorkingCopyName(db))) << c.way;
    }
}

// Writers side by side share the pieces on their way through the encryption's threads and the
// room those go round in: four appending megabytes at once never have more rooms alive than the
// shared pieces and one for each, the rooms go once the last writer has, and each file is still
// the encryption of its own bytes.
TEST(EncryptedAsAppended, WritersSideBySideShareTheRoomOfTheirPieces) {
    constexpr int kWriters = 4;
    constexpr size_t kAppend = size_t{4} << 20; // each append hands on several pieces at once
    testsupport::TempDir dir;
    const Iv iv = storetest::IvFrom(3);
    std::vector<std::string> texts;
    for (int w = 0; w < kWriters; ++w)
        texts.push_back(testsupport::RandomBytes(4 * kAppend, w));
    AppendedRoomsFromNow();
    const size_t aliveBefore = AppendedRoomsNow().alive;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            const PlainCopy empty = PlainCopy::Create(dir.file("copy" + std::to_string(w)), 0);
            const std::unique_ptr<EncryptedAsAppended> out =
                EncryptedAsAppended::Begin(iv, empty, kKey, dir.file("out" + std::to_string(w)));
            ASSERT_TRUE(out);
            for (size_t at = 0; at < texts[w].size(); at += kAppend)
                out->append(std::string_view(texts[w]).substr(at, kAppend));
            out->finish();
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_LE(AppendedRoomsNow().most, aliveBefore + kSharedPieces + kWriters);
    EXPECT_EQ(AppendedRoomsNow().alive, aliveBefore);
    for (int w = 0; w < kWriters; ++w)
        EXPECT_TRUE(ReadFile(dir.file("out" + std::to_string(w))) ==
                    EncryptBytes(texts[w], kKey, iv))
            << "writer " << w;
}
