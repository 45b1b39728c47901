#include "platform/HugePageRoom.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace platform {

void* AllocateHugePageRoom(size_t bytes) {
    const size_t rounded =
        std::max<size_t>(1, (bytes + kHugePageSize - 1) / kHugePageSize) * kHugePageSize;
    void* room = std::aligned_alloc(kHugePageSize, rounded);
    if (!room)
        throw std::bad_alloc();
    // Only advice: refused, the room is ordinary pages.
    ::madvise(room, rounded, MADV_HUGEPAGE);
    return room;
}

void FreeHugePageRoom(void* room) noexcept {
    std::free(room);
}

} // namespace platform
