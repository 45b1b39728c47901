#pragma once

// What a creation's pre-scan found, handed through the complete-system driver to the component
// that can use it; the driver only carries it, the component that made it knows its type.
namespace session {

class PrescanHandoff {
public:
    virtual ~PrescanHandoff() = default;
};

} // namespace session
