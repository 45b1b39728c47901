#pragma once

#include <cstddef>

namespace platform {

// Room for large buffers that are filled again and again (pieces handed between threads), in whole
// huge pages where the system gives them: the first use of a fresh piece then costs one page
// fault for each 2 MiB rather than one for each 4 KiB, which on some machines costs more than the
// bytes' own work. Where the system has no huge pages this is ordinary memory.
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// At least bytes of room, rounded up to whole huge pages. Throws std::bad_alloc.
void* AllocateHugePageRoom(size_t bytes);
void FreeHugePageRoom(void* room) noexcept;

// The same as an allocator, for a container that keeps its room.
template <class T> struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateHugePageRoom(count * sizeof(T))); }
    void deallocate(T* room, size_t) noexcept { FreeHugePageRoom(room); }
    template <class U> bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }
};

} // namespace platform
