#pragma once

#include <optional>
#include <string>

// Sounds the program plays to the user: one of its own sounds or the user's WAV file, played to
// the end before the caller goes on, or as a sample that plays while the user goes on.
namespace ui {

struct SoundRequest {
    enum class Source { Resource, File };
    Source source = Source::Resource;
    std::string name; // "blp", "clm", "zaaz", "rml", or the WAV file's path
    bool operator==(const SoundRequest&) const = default;
};

// The change sound Config13 chooses: 0 "clm", 1 "zaaz", 2 "rml", 4 the file named by Config14;
// 3 and any other value none.
std::optional<SoundRequest> ChangeSoundFor(int config13, const std::string& config14);

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Returns when the sound has finished. A sound that cannot be played (no sound device, the
    // device busy, a file that is not a playable WAV) is silence.
    virtual void play(const SoundRequest& sound) = 0;
    // A sample, as the sound settings let the user hear a choice: returns at once and plays in
    // the background. A sample still playing stops first; a busy device plays nothing.
    virtual void playSample(const SoundRequest& sound) = 0;
};

// Plays nothing.
class SilentSoundPlayer : public SoundPlayer {
public:
    void play(const SoundRequest&) override {}
    void playSample(const SoundRequest&) override {}
};

} // namespace ui
