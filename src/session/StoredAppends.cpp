#include "session/StoredAppends.h"

#include <utility>

namespace session {

StoredAppends::Hold::Hold(StoredAppends& appends) : appends_(appends) {
    ++appends_.holds_;
}

StoredAppends::Hold::~Hold() {
    if (--appends_.holds_ == 0)
        appends_.release();
}

void StoredAppends::append(std::function<void()> write) {
    if (holds_ > 0) {
        waiting_.push_back(std::move(write));
        return;
    }
    write();
}

void StoredAppends::release() noexcept {
    // One that arrives while these are written finds no hold and is written at once.
    std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (const std::function<void()>& write : waiting) {
        try {
            write();
        } catch (...) {
            // each append tells of its own failure; the others still go
        }
    }
}

} // namespace session
