#pragma once

#include <stdexcept>

namespace store {

// What is there now could not be listed (a service manager that does not answer, folders that
// cannot be read). The creations and checks tell it as it stands and store nothing: it is never
// taken for an empty machine.
class ListingFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace store
