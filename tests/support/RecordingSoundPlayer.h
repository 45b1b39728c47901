#pragma once

#include "ui/SoundPlayer.h"

#include <vector>

namespace testsupport {

// Keeps every sound asked for, in order, so a test reads what the user would have heard.
class RecordingSoundPlayer : public ui::SoundPlayer {
public:
    void play(const ui::SoundRequest& sound) override { played.push_back(sound); }
    std::vector<ui::SoundRequest> played;
};

} // namespace testsupport
