#pragma once

#include "platform/SoundOutput.h"
#include "ui/SoundPlayer.h"

#include <string>

namespace ui {

// The sound player the program uses: each request played on the sound device.
class DeviceSoundPlayer : public SoundPlayer {
public:
    explicit DeviceSoundPlayer(std::string device = "default");

    void play(const SoundRequest& sound) override;
    void playSample(const SoundRequest& sound) override;

private:
    platform::SoundOutput output_;
};

} // namespace ui
