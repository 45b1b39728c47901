#pragma once

#include <functional>
#include <vector>

// Appends to stored files that reach the window from outside any operation (the line of a mail
// that failed on its own thread) and a password change must not meet: written while the change
// re-keys the files, such a line would go under the old key into a log already re-keyed, or into
// the file that its re-keyed copy then replaces. While a change holds them, appends wait in the
// order they came; when it ends they are written, under whatever key is in force then.
namespace session {

class StoredAppends {
public:
    class Hold {
    public:
        explicit Hold(StoredAppends& appends);
        // Writes what waited once the last hold is gone. The appends report their own failures.
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        StoredAppends& appends_;
    };

    // Writes now, or once no hold is left.
    void append(std::function<void()> write);

private:
    void release() noexcept;

    int holds_ = 0;
    std::vector<std::function<void()>> waiting_;
};

} // namespace session
