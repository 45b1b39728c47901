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

TEST(BlockPool, BytesComeBackInOrderAcrossBlocksAndNeverPastTheRoomTaken) {
    BlockPool pool(4, 3);
    PooledBuffer buffer = pool.tryTake(9); // three blocks
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer.capacity(), 12u);
    Append(buffer, "abc");
    Append(buffer, "defgh"); // fills the first block, runs into the second
    Append(buffer, "ijklm", false);
    Append(buffer, "ijkl");
    EXPECT_EQ(Joined(buffer), "abcdefghijkl");
    EXPECT_EQ(buffer.pieces().size(), 3u);
    Append(buffer, "", true);
    Append(buffer, "m", false);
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
