#pragma once

#include "ui/SoundPlayer.h"

#include <string>

namespace platform {

// Plays the program's own sounds and the user's WAV files on an ALSA playback device, to the end
// before returning. A device that is missing or busy plays nothing and the caller goes on at once,
// as does a file that is not a playable WAV file.
class SoundOutput : public ui::SoundPlayer {
public:
    explicit SoundOutput(std::string device = "default");

    void play(const ui::SoundRequest& sound) override { playSound(sound); }
    // As play; true when the sound was played to its end.
    bool playSound(const ui::SoundRequest& sound);

private:
    std::string device_;
};

} // namespace platform
