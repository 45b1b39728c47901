/*
 * Builds a file error carrying EEXIST and stores the message beside it, so that what() has a
 * string to point into.
 */
#include "frames/NameTaken.h"

#include "ui/FailureText.h"

#include <cerrno>

namespace frames {

NameTaken::NameTaken(const std::string& path)
    : platform::FileError(platform::kCauseGeneric, EEXIST, path), text_(ui::NameTakenText(path)) {}

} // namespace frames
