#pragma once

#include "ui/SoundPlayer.h"

#include <vector>

namespace testsupport {

// Keeps every sound asked for, in order, so a test reads what the user would have heard: the
// sounds played to their end, and apart from them the samples that play in the background.
class RecordingSoundPlayer : public ui::SoundPlayer {
public:
    void play(const ui::SoundRequest& sound) override { played.push_back(sound); }
    void playSample(const ui::SoundRequest& sound) override { samples.push_back(sound); }
    std::vector<ui::SoundRequest> played;
    std::vector<ui::SoundRequest> samples;
};

} // namespace testsupport
