#pragma once

#include <string>
#include <string_view>

namespace platform {

// Plays the program's own sounds and the user's WAV files on an ALSA playback device, to the end
// before returning. A device that is missing or busy plays nothing and the caller goes on at once,
// as does a file that is not a playable WAV file. Each call is true when the sound was played to
// its end.
class SoundOutput {
public:
    explicit SoundOutput(std::string device = "default");

    // One of the sounds built into the program, by name.
    bool playProgramSound(std::string_view name);
    // The user's WAV file: a regular file only, read in blocks as it plays.
    bool playWaveFile(const std::string& path);

private:
    std::string device_;
};

} // namespace platform
