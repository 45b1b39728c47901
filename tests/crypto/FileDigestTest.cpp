#include "crypto/FileDigest.h"

#include "crypto/Md5.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace crypto;

void WriteFile(const std::string& path, const std::string& contents) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

std::string Patterned(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = char((i * 2654435761u) >> 13);
    return text;
}

constexpr DigestAlgorithm kAll[] = {DigestAlgorithm::Md5, DigestAlgorithm::Sha1,
                                    DigestAlgorithm::Sha256, DigestAlgorithm::Sha512};

// Sizes around the read block: a file is read in 1 MiB blocks, so the digest must not depend on
// where those block edges fall.
TEST(FileDigestTest, FileDigestEqualsBufferDigestForEveryAlgorithm) {
    testsupport::TempDir dir;
    for (size_t size : {size_t(0), size_t(1), size_t(1) << 20, (size_t(1) << 20) + 65}) {
        const std::string contents = Patterned(size);
        const std::string path = dir.file("f" + std::to_string(size));
        WriteFile(path, contents);
        for (DigestAlgorithm algorithm : kAll) {
            SCOPED_TRACE(testing::Message() << DigestDigit(algorithm) << " size " << size);
            const FileDigest digest = DigestFile(path, algorithm);
            EXPECT_EQ(digest.hex, DigestBuffer(algorithm, contents.data(), contents.size()));
            EXPECT_EQ(digest.hex.size(), DigestHexLength(algorithm));
            EXPECT_EQ(digest.bytesDigested, size);
            EXPECT_EQ(digest.facts.size, size);
            EXPECT_TRUE(digest.facts.isRegular());
            EXPECT_FALSE(digest.cancelled);
        }
    }
    EXPECT_EQ(MD5Hex(MD5OfFile(dir.file("f0"))), "d41d8cd98f00b204e9800998ecf8427e");
}

// The size a file is opened with only tells where its read may stop early: a file that grew
// since, and a system file whose size says nothing (0), are still read to their end.
TEST(FileDigestTest, AFileHoldingMoreThanItsOpenedSizeIsReadToItsEnd) {
    testsupport::TempDir dir;
    const std::string grown = dir.file("grown");
    WriteFile(grown, "first");
    for (const std::string& path : {grown, std::string("/proc/version")}) {
        SCOPED_TRACE(path);
        const platform::OpenedFile opened = platform::OpenRegularForRead(path);
        if (path == grown) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, " and more", 9), 9);
            ::close(fd);
        }
        std::string contents(1 << 16, '\0');
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        contents.resize(static_cast<size_t>(::read(fd, contents.data(), contents.size())));
        ::close(fd);
        ASSERT_GT(contents.size(), opened.facts.size);
        const FileDigest digest = DigestOpenedFile(opened, path, DigestAlgorithm::Sha256);
        EXPECT_EQ(digest.bytesDigested, contents.size());
        EXPECT_EQ(digest.hex,
                  DigestBuffer(DigestAlgorithm::Sha256, contents.data(), contents.size()));
    }
}

TEST(FileDigestProgressTest, ReportsEveryBlockAndStopsWhenAsked) {
    testsupport::TempDir dir;
    const std::string path = dir.file("big");
    WriteFile(path, Patterned((3u << 20) + 5));

    std::vector<uint64_t> seen;
    const FileDigest whole = DigestFile(path, DigestAlgorithm::Sha256, [&](uint64_t done) {
        seen.push_back(done);
        return true;
    });
    // Whole blocks of one size, then the rest.
    ASSERT_GE(seen.size(), 3u);
    const uint64_t block = seen[0];
    for (size_t i = 1; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] + block);
    EXPECT_EQ(seen.back(), (3u << 20) + 5);
    EXPECT_LE(seen.back() - seen[seen.size() - 2], block);
    EXPECT_FALSE(whole.cancelled);

    int calls = 0;
    const FileDigest stopped =
        DigestFile(path, DigestAlgorithm::Sha256, [&](uint64_t) { return ++calls < 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stopped.bytesDigested, 2 * block);
}

// What is read for the digest is handed on too (a backup copy made in the same read). A large file
// hands it on from a thread beside the digest, through a ring of a few blocks: a sink slower than
// the reads must still get every byte once, in order, and not a slot filled again before it was
// handed on.
TEST(FileDigestHandOnTest, EveryByteIsHandedOnInOrderAndALargeFileHandsItOnBeside) {
    testsupport::TempDir dir;
    constexpr size_t kBeside = crypto::kHandedOnBesideFrom;
    for (const size_t size : {size_t(70000), kBeside - 1, kBeside, kBeside + 65, 3 * kBeside}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const std::string contents = Patterned(size);
        const std::string path = dir.file("f" + std::to_string(size));
        WriteFile(path, contents);
        std::string handedOn;
        std::set<std::thread::id> sinkThreads;
        size_t blocks = 0;
        const FileDigest digest =
            DigestOpenedFile(platform::OpenRegularForRead(path), path, DigestAlgorithm::Md5, {},
                             [&](const uint8_t* data, size_t n) {
                                 if (++blocks % 4 == 1) // the reads run ahead and fill the ring
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 sinkThreads.insert(std::this_thread::get_id());
                                 handedOn.append(reinterpret_cast<const char*>(data), n);
                             });
        EXPECT_TRUE(handedOn == contents) << "handed on " << handedOn.size() << " bytes";
        EXPECT_EQ(digest.bytesDigested, size);
        EXPECT_EQ(digest.hex, DigestBuffer(DigestAlgorithm::Md5, contents.data(), size));
        ASSERT_EQ(sinkThreads.size(), 1u);
        EXPECT_EQ(*sinkThreads.begin() != std::this_thread::get_id(), size >= kBeside);
    }
}

// A sink that fails stops the read with its failure, as it would if it ran on the reading thread;
// a stop asked by the progress ends a large file's read without waiting for the rest.
TEST(FileDigestHandOnTest, ASinkFailureIsThrownAndAStopEndsTheRead) {
    testsupport::TempDir dir;
    const std::string path = dir.file("large");
    WriteFile(path, Patterned(size_t(6) << 20));
    size_t blocks = 0;
    try {
        DigestOpenedFile(platform::OpenRegularForRead(path), path, DigestAlgorithm::Sha256, {},
                         [&](const uint8_t*, size_t) {
                             if (++blocks == 3)
                                 throw platform::FileError(platform::kCauseDiskFull, ENOSPC,
                                                           "/copy");
                         });
        FAIL() << "the sink's failure was lost";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.path(), "/copy");
    }
    EXPECT_EQ(blocks, 3u);

    int calls = 0;
    size_t handedOn = 0;
    const FileDigest stopped = DigestOpenedFile(
        platform::OpenRegularForRead(path), path, DigestAlgorithm::Sha256,
        [&](uint64_t) { return ++calls < 2; }, [&](const uint8_t*, size_t n) { handedOn += n; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_LE(handedOn, stopped.bytesDigested);
}

TEST(FileDigestErrorsTest, MissingFilesAndNonRegularFilesAreFileErrors) {
    testsupport::TempDir dir;
    try {
        DigestFile(dir.file("absent"), DigestAlgorithm::Md5);
        FAIL();
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.cause(), platform::kCauseFileNotFound);
        EXPECT_EQ(e.path(), dir.file("absent"));
    }
    WriteFile(dir.file("target"), "data");
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    for (const std::string& path : {dir.file("link"), dir.path()}) {
        try {
            DigestFile(path, DigestAlgorithm::Md5);
            FAIL() << path;
        } catch (const platform::FileError& e) {
            EXPECT_EQ(e.cause(), platform::kCauseInvalidFile);
        }
    }
}

std::string ToolDigest(const std::string& tool, const std::string& path) {
    const std::string command = tool + " '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[256] = {};
    const char* got = std::fgets(line, sizeof line, pipe);
    ::pclose(pipe);
    std::string text = got ? line : "";
    return text.substr(0, text.find(' '));
}

// A file past 4 GiB: sizes and counts must not wrap at 32 bits anywhere on the way.
TEST(FileDigestLargeTest, SparseFileOver4GiBAgreesWithSystemTools) {
    testsupport::TempDir dir;
    const std::string path = dir.file("sparse");
    const uint64_t size = (uint64_t(4) << 30) + 4097;
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        const bool sized = ::ftruncate(fd, off_t(size)) == 0;
        const auto put = [fd](uint64_t at, const char* text) {
            return ::pwrite(fd, text, std::char_traits<char>::length(text), off_t(at)) > 0;
        };
        const bool written =
            sized && put(0, "start") && put(uint64_t(1) << 32, "4 GiB") && put(size - 3, "end");
        ::close(fd);
        if (!written)
            GTEST_SKIP() << "the file system cannot hold a sparse file of this size";
    }
    const std::string md5 = ToolDigest("md5sum", path);
    const std::string sha256 = ToolDigest("sha256sum", path);
    if (md5.size() != 32 || sha256.size() != 64)
        GTEST_SKIP() << "md5sum or sha256sum unavailable";

    const FileDigest ourMd5 = DigestFile(path, DigestAlgorithm::Md5);
    EXPECT_EQ(ourMd5.hex, md5);
    EXPECT_EQ(ourMd5.bytesDigested, size);
    EXPECT_EQ(ourMd5.facts.size, size);
    EXPECT_EQ(DigestFile(path, DigestAlgorithm::Sha256).hex, sha256);
}

} // namespace
