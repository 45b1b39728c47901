/*
 * Searches the table the build writes from its first entry on; the view returned points into that
 * table, so nothing is copied.
 */
#include "platform/ProgramSounds.h"

#include <string>
#include <strings.h>

namespace platform {

std::string_view ProgramSound(std::string_view name) {
    // strcasecmp needs a terminated string, which a view need not be.
    const std::string wanted(name);
    for (size_t i = 0; i < detail::kEmbeddedSoundCount; ++i) {
        const detail::EmbeddedSound& sound = detail::kEmbeddedSounds[i];
        if (strcasecmp(sound.name, wanted.c_str()) == 0)
            return {reinterpret_cast<const char*>(sound.data), sound.size};
    }
    return {};
}

} // namespace platform
