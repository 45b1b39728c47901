#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Room for a large buffer that is filled again and again (a piece handed between threads), in
// whole huge pages where the system gives them: its first filling then costs one page fault for
// each 2 MiB rather than one for each 4 KiB, which on some machines costs more than the bytes' own
// work. Where the system has no huge pages it is ordinary memory.
class HugePageRoom {
public:
    static constexpr size_t kHugePageSize = size_t{2} << 20;

    HugePageRoom() = default;
    // At least bytes, rounded up to whole huge pages. Throws std::bad_alloc.
    explicit HugePageRoom(size_t bytes);

    uint8_t* data() const { return room_.get(); }
    size_t capacity() const { return capacity_; }

private:
    struct Free {
        void operator()(uint8_t* room) const noexcept;
    };
    std::unique_ptr<uint8_t, Free> room_;
    size_t capacity_ = 0;
};

// Readies the room a string has reserved beyond its text for megabytes written once: advised into
// huge pages where whole ones lie in it, and all its pages made present at once, so that writing
// them faults on none. Only advice: where the system refuses, the room is as it was.
void PrepareRoom(std::string& text);
// The same for bytes of room at room, not yet used.
void PrepareRoom(void* room, size_t bytes);

} // namespace platform
