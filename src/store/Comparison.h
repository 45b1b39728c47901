#pragma once

#include "store/OpenForWork.h"
#include "ui/CheckObserver.h"

#include <cstdint>
#include <string>

namespace store {

// What a kind of database gives to be checked: one comparison of what its stored database holds
// with what is there now. The standalone check, the complete-system component check and the
// scheduled passes all run it, each with an observer of its own (a report, a log entry), so no
// kind writes a loop of its own for any of them.
template <class Change> class Comparison {
public:
    virtual ~Comparison() = default;
    // The lists beside the database at path that the comparison reads with it: the open step
    // opens them for prepare, which then finds them taken up or left out.
    virtual Companions companions(const std::string& /*path*/) { return {}; }
    // Takes the opened database over and returns how many entries the comparison will take up:
    // the measure of the progress bars and of the tray. Throws platform::FileError.
    virtual int64_t prepare(OpenedDatabase& opened) = 0;
    // Reports every change, in the kind's order, and each item it takes up and cannot read;
    // polls observer.cancelRequested() between items and stops there when it is true; calls
    // observer.onFinished once at the end. Throws platform::FileError when it cannot go on.
    virtual void compare(ui::CheckObserver<Change>& observer) = 0;
};

} // namespace store
