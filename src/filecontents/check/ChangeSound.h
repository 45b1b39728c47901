#pragma once

#include <optional>
#include <string>
#include <vector>

// The change sound of a check: one of the program's own sounds or the user's WAV file, played to
// its end before the check goes on.
namespace filecontents {

struct SoundRequest {
    enum class Source { Resource, File };
    Source source = Source::Resource;
    std::string name; // "clm", "zaaz", "rml", or the WAV file's path
    bool operator==(const SoundRequest&) const = default;
};

// The sound Config13 chooses: 0 "clm", 1 "zaaz", 2 "rml", 4 the file named by Config14; 3 and
// any other value none.
std::optional<SoundRequest> ChangeSoundFor(int config13, const std::string& config14);

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Returns when the sound has finished; a sound that cannot be played is silence.
    virtual void play(const SoundRequest& sound) = 0;
};

// Plays nothing: the program's stand-in until the sound output exists.
class SilentSoundPlayer : public SoundPlayer {
public:
    void play(const SoundRequest&) override {}
};

// Keeps every request, for tests.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const SoundRequest& sound) override { played.push_back(sound); }
    std::vector<SoundRequest> played;
};

} // namespace filecontents
