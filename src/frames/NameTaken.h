#pragma once

#include "platform/FileError.h"

#include <string>

namespace frames {

// A name of a new database taken by a file the program did not make (one with contents, a symlink,
// a folder): the creation stops on it, saying so (ui::NameTakenText), and leaves it as it is. A
// file error to every caller, which tells what() as it tells any other.
class NameTaken : public platform::FileError {
public:
    explicit NameTaken(const std::string& path);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

} // namespace frames
