#pragma once

#include <string>

namespace testsupport {

// A folder bound onto another (made when missing) for the life of the object: the same files
// reached by a second path, on the same file system. Binding needs root, as in CI; when it is
// refused, mounted() is false and the test skips that part.
class BindMount {
public:
    BindMount(const std::string& source, std::string mountPoint);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace testsupport
