#include "platform/AppendBehind.h"

#include "platform/BlockPool.h"
#include "platform/SafeFile.h"
#include "platform/WritebackBehind.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Holds every write at one offset of one descriptor until it is opened, and tells of the writes
// that passed it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    int fd = -1;
    off_t at = 0;
    bool open = true;
    std::vector<off_t> passed;

    void close(int gated, off_t offset = 0) {
        const std::lock_guard lock(mutex);
        fd = gated;
        at = offset;
        open = false;
        passed.clear();
    }
    bool hasPassed(off_t offset) {
        const std::lock_guard lock(mutex);
        return std::find(passed.begin(), passed.end(), offset) != passed.end();
    }
    void openUp() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void pass(int writing, off_t offset) {
        std::unique_lock lock(mutex);
        if (writing != fd)
            return;
        if (offset == at)
            opened.wait(lock, [this] { return open; });
        passed.push_back(offset);
    }
};
Gate g_gate;

} // namespace

extern "C" {
ssize_t __real_pwritev(int fd, const iovec* pieces, int count, off_t offset);
ssize_t __wrap_pwritev(int fd, const iovec* pieces, int count, off_t offset) {
    g_gate.pass(fd, offset);
    return __real_pwritev(fd, pieces, count, offset);
}
}

namespace {

template <class... Pieces> std::vector<AppendBehind::Piece> Of(Pieces&&... pieces) {
    std::vector<AppendBehind::Piece> all;
    (all.push_back(std::move(pieces)), ...);
    return all;
}

// A file the writers append to, with the bytes each batch handed over is to leave in it.
class Appending : public ::testing::Test {
protected:
    Appending()
        : fd_(::open(dir_.file("store").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)),
          writeback_(fd_.get()), behind_(fd_.get(), dir_.file("store"), writeback_) {}

    // A piece holding bytes of `fill`.
    AppendBehind::Piece Buffer(std::size_t size, char fill) {
        AppendBehind::Piece piece;
        piece.buffer = pool_.tryTake(size);
        const std::vector<uint8_t> bytes(size, static_cast<uint8_t>(fill));
        EXPECT_TRUE(piece.buffer.append(bytes.data(), size));
        return piece;
    }
    // A piece whose bytes come from a file of `fill`; unreadable, writing to it fails.
    AppendBehind::Piece File(std::size_t size, char fill, bool readable = true) {
        const std::string path = dir_.file("piece" + std::to_string(pieces_++));
        {
            UniqueFd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            WriteAll(made.get(), std::string(size, fill).data(), size, path);
        }
        AppendBehind::Piece piece;
        piece.file = UniqueFd(::open(path.c_str(), (readable ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
        piece.fileLength = size;
        fills_[piece.file.get()] = fill;
        return piece;
    }
    // Hands over each batch of pieces at the end of what was handed over before it, one right
    // after another.
    void Hand(std::vector<std::vector<AppendBehind::Piece>> batches) {
        std::vector<uint64_t> offsets;
        for (const std::vector<AppendBehind::Piece>& pieces : batches) {
            offsets.push_back(expected_.size());
            for (const AppendBehind::Piece& piece : pieces)
                expected_ += Expected(piece);
            ends_.push_back(expected_.size());
        }
        for (std::size_t i = 0; i < batches.size(); ++i)
            behind_.write(offsets[i], std::move(batches[i]));
    }
    void Hand(std::vector<AppendBehind::Piece> pieces) {
        std::vector<std::vector<AppendBehind::Piece>> one;
        one.push_back(std::move(pieces));
        Hand(std::move(one));
    }
    std::string Stored(uint64_t from, uint64_t size) {
        std::string bytes(size, '\0');
        bytes.resize(ReadFullAt(fd_.get(), bytes.data(), size, from, "store"));
        return bytes;
    }

    testsupport::TempDir dir_;
    BlockPool pool_{64 * 1024, 1024};
    UniqueFd fd_;
    WritebackBehind writeback_;
    AppendBehind behind_;
    std::string expected_;
    std::vector<uint64_t> ends_; // where each batch handed over ends
    int pieces_ = 0;
    std::map<int, char> fills_; // by a file piece's descriptor

private:
    std::string Expected(const AppendBehind::Piece& piece) {
        if (piece.file)
            return std::string(piece.fileLength, fills_.at(piece.file.get()));
        std::string bytes;
        for (const iovec& run : piece.buffer.pieces())
            bytes.append(static_cast<const char*>(run.iov_base), run.iov_len);
        return bytes;
    }
};

} // namespace

// The first batch held up while those behind it are written beside it: none of them counts as
// written until it is, and then all do. A file's bytes land at their place among the buffers'.
TEST_F(Appending, WrittenCountsOnlyTheBatchesWholeInARowAndEachLandsInItsPlace) {
    g_gate.close(fd_.get());
    std::vector<std::vector<AppendBehind::Piece>> batches;
    batches.push_back(Of(Buffer(1 << 20, 'a')));
    for (int i = 0; i < 2; ++i)
        batches.push_back(
            Of(Buffer(3000, static_cast<char>('b' + i)), File(1000, static_cast<char>('B' + i))));
    Hand(std::move(batches));
    // The two behind the first are written by the other writers; the first waits at the gate.
    const uint64_t behindFirst = ends_[0];
    while (Stored(behindFirst, expected_.size() - behindFirst) !=
           expected_.substr(behindFirst))
        std::this_thread::yield();
    EXPECT_EQ(behind_.writtenTo(), 0u);
    g_gate.openUp();
    behind_.wait();
    EXPECT_EQ(behind_.writtenTo(), expected_.size());
    EXPECT_EQ(Stored(0, expected_.size() + 1), expected_);
    EXPECT_FALSE(behind_.takeFailure());
}

// A batch that fails while a later one, written beside it, fails first: the failure taken is the
// earlier batch's, where its bytes written whole end; nothing from it on counts as written, and
// the writing goes on once it is taken.
TEST_F(Appending, TheFailureTakenIsTheFirstInOrderAndTheWritingGoesOnAfterIt) {
    Hand(Of(Buffer(4096, 'a')));
    const uint64_t failing = expected_.size();
    const uint64_t reached = failing + 3000;
    const uint64_t later = reached + 500;
    behind_.wait();
    g_gate.close(fd_.get(), static_cast<off_t>(failing));
    std::vector<std::vector<AppendBehind::Piece>> batches;
    batches.push_back(Of(Buffer(3000, 'b'), File(500, 'c', false)));
    batches.push_back(Of(Buffer(200, 'd'), File(500, 'e', false)));
    Hand(std::move(batches));
    // The later batch fails while the earlier one waits at the gate, right after its buffer.
    while (!g_gate.hasPassed(static_cast<off_t>(later)))
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_gate.openUp();
    behind_.wait();
    const std::optional<AppendBehind::Failure> failure = behind_.takeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reached, reached);
    EXPECT_EQ(behind_.writtenTo(), failing);
    EXPECT_FALSE(behind_.takeFailure());

    // As the store does: the next copy goes where the first unwritten one began.
    expected_.resize(failing);
    Hand(Of(Buffer(2000, 'e')));
    behind_.wait();
    EXPECT_FALSE(behind_.takeFailure());
    EXPECT_EQ(behind_.writtenTo(), expected_.size());
    EXPECT_EQ(Stored(0, expected_.size()), expected_);
}
