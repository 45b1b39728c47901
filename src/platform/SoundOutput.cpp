#include "platform/SoundOutput.h"

#include "platform/FileError.h"
#include "platform/ProgramSounds.h"
#include "platform/SafeFile.h"
#include "platform/WaveFormat.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The library writes its complaints (no sound card, say) to standard error; a program without a
// sound device is silent, not noisy.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaError); });
}

std::optional<snd_pcm_format_t> AlsaFormat(const WaveLayout& layout) {
    using Encoding = WaveLayout::Encoding;
    switch (layout.encoding) {
    case Encoding::UnsignedInt:
        return SND_PCM_FORMAT_U8;
    case Encoding::SignedInt:
        if (layout.bitsPerSample == 16)
            return SND_PCM_FORMAT_S16_LE;
        if (layout.bitsPerSample == 24)
            return SND_PCM_FORMAT_S24_3LE;
        return SND_PCM_FORMAT_S32_LE;
    case Encoding::Float:
        return layout.bitsPerSample == 32 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_FLOAT64_LE;
    case Encoding::ALaw:
        return SND_PCM_FORMAT_A_LAW;
    case Encoding::MuLaw:
        return SND_PCM_FORMAT_MU_LAW;
    }
    return std::nullopt;
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Opens the device without waiting for it: a device in use by someone else plays nothing.
Pcm OpenDevice(const std::string& device, const WaveLayout& layout) {
    const std::optional<snd_pcm_format_t> format = AlsaFormat(layout);
    if (!format)
        return {};
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return {};
    Pcm pcm(raw);
    constexpr unsigned kLatencyMicroseconds = 200000;
    if (snd_pcm_nonblock(pcm.get(), 0) < 0 ||
        snd_pcm_set_params(pcm.get(), *format, SND_PCM_ACCESS_RW_INTERLEAVED, layout.channels,
                           layout.sampleRate, 1, kLatencyMicroseconds) < 0)
        return {};
    return pcm;
}

// Never asked to stop: a sound played to its end.
const std::atomic<bool> kNeverStop{false};

// Frames written in one call while a stop may come: the device's buffer holds about a fifth of a
// second, so a stop is seen at least that often.
constexpr snd_pcm_uframes_t kFramesPerWrite = 4096;

// Writes whole frames; false when the device fails in a way it can't recover from, or when asked
// to stop.
bool WriteFrames(snd_pcm_t* pcm, const unsigned char* data, snd_pcm_uframes_t frames,
                 unsigned frameBytes, const std::atomic<bool>& stop) {
    while (frames > 0) {
        if (stop.load())
            return false;
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, std::min(frames, kFramesPerWrite));
        if (written == -EAGAIN)
            continue;
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                return false;
            continue;
        }
        data += static_cast<size_t>(written) * frameBytes;
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
}

bool Play(const std::string& device, const ReadAt& readAt, uint64_t size,
          const std::atomic<bool>& stop = kNeverStop) {
    const std::optional<WaveLayout> layout = ReadWaveLayout(readAt, size);
    if (!layout || layout->dataBytes == 0)
        return false;
    SilenceAlsaMessages();
    Pcm pcm = OpenDevice(device, *layout);
    if (!pcm)
        return false;

    const size_t blockBytes = (1 << 16) - (1 << 16) % layout->blockAlign;
    std::vector<unsigned char> block(blockBytes);
    for (uint64_t done = 0; done < layout->dataBytes;) {
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(blockBytes, layout->dataBytes - done));
        const size_t got = readAt(layout->dataOffset + done, block.data(), wanted);
        const size_t whole = got - got % layout->blockAlign;
        if (whole == 0 || !WriteFrames(pcm.get(), block.data(), whole / layout->blockAlign,
                                       layout->blockAlign, stop)) {
            snd_pcm_drop(pcm.get()); // a stopped sample ends now, not when the buffer drains
            return false;
        }
        done += whole;
    }
    return snd_pcm_drain(pcm.get()) >= 0;
}

} // namespace

SoundOutput::SoundOutput(std::string device) : device_(std::move(device)) {}

SoundOutput::~SoundOutput() {
    stopSample();
}

bool SoundOutput::playProgramSound(std::string_view name) {
    const std::string_view wave = ProgramSound(name);
    return Play(device_, ReadAtMemory(wave), wave.size());
}

bool SoundOutput::playWaveFile(const std::string& path) {
    try {
        const OpenedFile file = OpenRegularForRead(path);
        const ReadAt fromFile = [&](uint64_t offset, void* buffer, size_t size) {
            return ReadFullAt(file.fd.get(), buffer, size, offset, path);
        };
        return Play(device_, fromFile, file.facts.size);
    } catch (const FileError&) {
        return false;
    }
}

void SoundOutput::startProgramSound(std::string_view name) {
    const std::string_view wave = ProgramSound(name);
    startSample([device = device_, wave](const std::atomic<bool>& stop) {
        Play(device, ReadAtMemory(wave), wave.size(), stop);
    });
}

void SoundOutput::startWaveFile(const std::string& path) {
    std::shared_ptr<OpenedFile> file;
    try {
        file = std::make_shared<OpenedFile>(OpenRegularForRead(path));
    } catch (const FileError&) {
        stopSample(); // the new sample is silence, and silence replaces the last one
        return;
    }
    startSample([device = device_, file, path](const std::atomic<bool>& stop) {
        const ReadAt fromFile = [&](uint64_t offset, void* buffer, size_t size) -> size_t {
            try {
                return ReadFullAt(file->fd.get(), buffer, size, offset, path);
            } catch (const FileError&) {
                return 0; // a read that fails ends the sample
            }
        };
        Play(device, fromFile, file->facts.size, stop);
    });
}

void SoundOutput::startSample(SamplePlay play) {
    const std::lock_guard lock(sampleMutex_);
    if (sampleStop_)
        sampleStop_->store(true);
    if (sample_.joinable())
        sample_.join();
    sampleStop_ = std::make_shared<std::atomic<bool>>(false);
    sample_ = std::thread([play = std::move(play), stop = sampleStop_] { play(*stop); });
}

void SoundOutput::stopSample() {
    const std::lock_guard lock(sampleMutex_);
    if (sampleStop_)
        sampleStop_->store(true);
    if (sample_.joinable())
        sample_.join();
}

void SoundOutput::waitForSample() {
    const std::lock_guard lock(sampleMutex_);
    if (sample_.joinable())
        sample_.join();
}

} // namespace platform
