#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

// Plays the program's own sounds and the user's WAV files on an ALSA playback device. A device
// that is missing or busy plays nothing and the caller goes on at once, as does a file that is not
// a playable WAV file.
//
// play* plays to the end before returning; each is true when the sound was played to its end.
// start* plays a sample in the background and returns at once: a sample still playing is stopped
// first, so samples never queue up behind one another.
class SoundOutput {
public:
    explicit SoundOutput(std::string device = "default");
    // Stops a sample still playing.
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // One of the sounds built into the program, by name.
    bool playProgramSound(std::string_view name);
    // The user's WAV file: a regular file only, read in blocks as it plays.
    bool playWaveFile(const std::string& path);

    void startProgramSound(std::string_view name);
    // The file is opened here, before the call returns, and only when it is a regular file: a
    // FIFO or device at the path is never opened, so nothing can hold the caller.
    void startWaveFile(const std::string& path);
    // Stops the sample playing, if any, within one short write to the device.
    void stopSample();
    // Waits until the sample playing, if any, has ended (for tests and shutdown).
    void waitForSample();

private:
    using SamplePlay = std::function<void(const std::atomic<bool>& stop)>;
    void startSample(SamplePlay play);

    std::string device_;
    std::mutex sampleMutex_;
    std::thread sample_;
    std::shared_ptr<std::atomic<bool>> sampleStop_;
};

} // namespace platform
