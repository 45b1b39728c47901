#include "platform/BlockPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace platform;

namespace {

std::string Joined(const PooledBuffer& buffer) {
    std::string text;
    for (const iovec& piece : buffer.pieces())
        text.append(static_cast<const char*>(piece.iov_base), piece.iov_len);
    return text;
}

void Append(PooledBuffer& buffer, const std::string& text, bool fits = true) {
    EXPECT_EQ(buffer.append(reinterpret_cast<const uint8_t*>(text.data()), text.size()), fits);
}

} // namespace

// Buffers take the bytes they ask for, packed one behind the other across blocks; a buffer that
// grows goes on where the pool's room goes on, which need not be right behind it.
TEST(BlockPool, RoomIsPackedAndBytesComeBackInOrderNeverPastTheRoomTaken) {
    BlockPool pool(4, 3);
    PooledBuffer first = pool.tryTake(3);
    PooledBuffer second = pool.tryTake(3); // the first block's last byte, then the second's
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second.capacity(), 3u);
    Append(first, "abcd", false);
    Append(first, "abc");
    Append(second, "d");
    Append(second, "ef");
    Append(second, "g", false);
    ASSERT_TRUE(pool.tryExtend(first, 2)); // the rest of the second block
    Append(first, "xy");
    EXPECT_FALSE(pool.tryExtend(second, 5));
    ASSERT_TRUE(pool.tryExtend(second, 4)); // the whole third block
    EXPECT_FALSE(pool.tryExtend(first, 1));
    EXPECT_FALSE(pool.tryTake(1));
    Append(second, "ghijk", false);
    Append(second, "ghij");
    EXPECT_EQ(Joined(first), "abcxy");
    EXPECT_EQ(first.pieces().size(), 2u);
    EXPECT_EQ(Joined(second), "defghij");
    EXPECT_EQ(second.pieces().size(), 3u);
    Append(first, "", true);
}

// A block shared by several buffers is room again only once the last of them is given back.
TEST(BlockPool, ASharedBlockIsFreeOnceEveryBufferInItIsGivenBack) {
    BlockPool pool(4, 2);
    PooledBuffer a = pool.tryTake(2);
    PooledBuffer b = pool.tryTake(2);
    PooledBuffer whole = pool.tryTake(4);
    ASSERT_TRUE(a && b && whole);
    EXPECT_FALSE(pool.tryTake(1));
    a.giveBack();
    EXPECT_FALSE(pool.tryTake(1));
    b.giveBack();
    PooledBuffer again = pool.tryTake(4);
    ASSERT_TRUE(again);
    Append(again, "1234");
    whole.giveBack();
    PooledBuffer more = pool.tryTake(3);
    ASSERT_TRUE(more);
    Append(more, "567");
    EXPECT_EQ(Joined(again), "1234");
    EXPECT_EQ(Joined(more), "567");
}

TEST(BlockPool, RoomIsRefusedWhileTakenAndGivenAgainOnceFreed) {
    BlockPool pool(4, 3);
    PooledBuffer first = pool.tryTake(8);
    EXPECT_FALSE(pool.tryTake(5)); // two blocks wanted, one free
    PooledBuffer none = pool.tryTake(0);
    EXPECT_TRUE(none); // room for nothing is room all the same
    EXPECT_EQ(Joined(none), "");
    PooledBuffer last = pool.tryTake(4);
    ASSERT_TRUE(last);
    Append(last, "wxyz");
    EXPECT_FALSE(pool.tryTake(1));

    PooledBuffer moved = std::move(first); // still held
    EXPECT_FALSE(pool.tryTake(1));
    moved.giveBack();
    PooledBuffer again = pool.tryTake(8);
    ASSERT_TRUE(again);
    Append(again, "12345678");
    EXPECT_EQ(Joined(again), "12345678");
    EXPECT_EQ(Joined(last), "wxyz"); // blocks given back were not its own
}

// The thread that hands work on waits for room that another gives back, and gives up when told
// to stop; room larger than the whole pool is refused at once instead of awaited.
TEST(BlockPool, TakeWaitsForRoomGivenBackAndEndsWhenStopped) {
    BlockPool pool(4, 2);
    PooledBuffer held = pool.tryTake(8);
    std::atomic<bool> stop{false};
    const auto stopped = [&stop] { return stop.load(); };
    EXPECT_FALSE(pool.take(9, stopped));

    std::thread givesBack([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held.giveBack();
    });
    PooledBuffer taken = pool.take(6, stopped);
    givesBack.join();
    ASSERT_TRUE(taken);
    Append(taken, "123456");
    EXPECT_EQ(Joined(taken), "123456");

    std::thread stops([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
    });
    EXPECT_FALSE(pool.take(4, stopped));
    stops.join();
}
