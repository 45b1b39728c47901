#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// One of the program's own sounds, a whole WAV file built into the program: "blp", "clm",
// "zaaz" or "rml", the name compared without regard to case. Empty when there is no such sound.
std::string_view ProgramSound(std::string_view name);

namespace detail {
struct EmbeddedSound {
    const char* name;
    const unsigned char* data;
    size_t size;
};
// Written by the build from resources/sounds/*.wav.
extern const EmbeddedSound kEmbeddedSounds[];
extern const size_t kEmbeddedSoundCount;
} // namespace detail

} // namespace platform
