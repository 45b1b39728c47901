/*
 * Allocates buffers in whole huge pages, or readies unused bytes of memory allocated elsewhere.
 * The results of madvise are ignored, so a refusal costs speed and nothing else.
 */
#include "platform/HugePageRoom.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace platform {

HugePageRoom::HugePageRoom(size_t bytes) {
    // aligned_alloc is given a multiple of the alignment: 3 MiB becomes 4 MiB, and 0 bytes still
    // get one huge page.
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

void PrepareRoom(void* room, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    constexpr uintptr_t kHuge = HugePageRoom::kHugePageSize;
    const auto from = reinterpret_cast<uintptr_t>(room);
    const uintptr_t to = from + bytes;
    // Rounded inwards, so memory around the room gets no advice: a room from 1 MiB to 5 MiB is
    // advised from 2 to 4.
    const uintptr_t firstHuge = (from + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t lastHuge = to & ~(kHuge - 1);
    if (lastHuge > firstHuge)
        ::madvise(reinterpret_cast<void*>(firstHuge), lastHuge - firstHuge, MADV_HUGEPAGE);
    // The pages wholly in the room; one it shares with what is in use is present already.
    const uintptr_t first = (from + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = to & ~(kPage - 1);
    // Comes after the huge page advice, so that the pages made present here can already be huge
    // ones.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

void PrepareRoom(std::string& text) {
    PrepareRoom(text.data() + text.size(), text.capacity() - text.size());
}

} // namespace platform
