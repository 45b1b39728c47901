#include "platform/BlockPool.h"

#include <gtest/gtest.h>
#include <string>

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
