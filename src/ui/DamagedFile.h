#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// A stored file that does not read as Darirudizi wrote it: what() is the sentence that names it
// (DamagedFileText), to which the reader's caller adds what the user can do.
class DamagedFile : public std::runtime_error {
public:
    explicit DamagedFile(const std::string& path);
    // The same, named by another sentence: one that says why it is not as written.
    DamagedFile(const std::string& path, const std::string& text);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace ui
