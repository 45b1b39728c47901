#include "platform/HugePageRoom.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace platform {

HugePageRoom::HugePageRoom(size_t bytes) {
    const size_t rounded =
        std::max<size_t>(1, (bytes + kHugePageSize - 1) / kHugePageSize) * kHugePageSize;
    room_.reset(static_cast<uint8_t*>(std::aligned_alloc(kHugePageSize, rounded)));
    if (!room_)
        throw std::bad_alloc();
    // Only advice: refused, the room is ordinary pages.
    ::madvise(room_.get(), rounded, MADV_HUGEPAGE);
    capacity_ = rounded;
}

void HugePageRoom::Free::operator()(uint8_t* room) const noexcept {
    std::free(room);
}

void AdviseHugePages(std::string& text) {
    const auto from = reinterpret_cast<uintptr_t>(text.data() + text.size());
    const auto to = reinterpret_cast<uintptr_t>(text.data() + text.capacity());
    const uintptr_t first = (from + HugePageRoom::kHugePageSize - 1) & ~(HugePageRoom::kHugePageSize - 1);
    const uintptr_t last = to & ~(HugePageRoom::kHugePageSize - 1);
    if (last > first) // only advice, like the room's
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace platform
