/*
 * Both constructors hand a finished sentence to runtime_error and keep the path apart for callers.
 */
#include "ui/DamagedFile.h"

#include "ui/FailureText.h"

namespace ui {

DamagedFile::DamagedFile(const std::string& path)
    : std::runtime_error(DamagedFileText(path)), path_(path) {}

DamagedFile::DamagedFile(const std::string& path, const std::string& text)
    : std::runtime_error(text), path_(path) {}

} // namespace ui
