#pragma once

#include <functional>
#include <string>

namespace testsupport {

// A race made on purpose at one call into the system: while armed, once the count-th call of the
// function for a file whose last path component is name has returned, the action runs, once, on
// the calling thread, before the caller sees the result: a file that something else changes
// between two steps of the code under test. The executable must be linked with
// `-Wl,--wrap=openat,--wrap=statx` (darirudizi_add_test's AFTER_CALL option); one call is armed
// at a time.
class AfterCall {
public:
    enum class Function { Openat, Statx };

    AfterCall(Function function, std::string name, int count, std::function<void()> action);
    ~AfterCall();
    AfterCall(const AfterCall&) = delete;
    AfterCall& operator=(const AfterCall&) = delete;

    // Whether the action has run.
    bool ran() const;
};

} // namespace testsupport
