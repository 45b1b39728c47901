/*
 * Routes each request by its source: Resource names go to the output's program-sound calls, any
 * other source to its wave-file calls, with play using the play calls and playSample the start
 * calls.
 */
#include "ui/DeviceSoundPlayer.h"

#include <utility>

namespace ui {

DeviceSoundPlayer::DeviceSoundPlayer(std::string device) : output_(std::move(device)) {}

void DeviceSoundPlayer::play(const SoundRequest& sound) {
    if (sound.source == SoundRequest::Source::Resource)
        output_.playProgramSound(sound.name);
    else
        output_.playWaveFile(sound.name);
}

void DeviceSoundPlayer::playSample(const SoundRequest& sound) {
    if (sound.source == SoundRequest::Source::Resource)
        output_.startProgramSound(sound.name);
    else
        output_.startWaveFile(sound.name);
}

} // namespace ui
