#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// The layout of a RIFF WAVE file: its sample format and where its sample data lies.
namespace platform {

struct WaveLayout {
    enum class Encoding { UnsignedInt, SignedInt, Float, ALaw, MuLaw };
    Encoding encoding = Encoding::SignedInt;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0; // container bits: 8, 16, 24, 32 or 64
    uint16_t blockAlign = 0;    // bytes per frame
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0; // whole frames only, cut to what the file holds

    double seconds() const {
        return sampleRate == 0 || blockAlign == 0
                   ? 0.0
                   : static_cast<double>(dataBytes / blockAlign) / sampleRate;
    }
};

// Reads up to `size` bytes at `offset` into `buffer`; returns how many it read (fewer at the end).
using ReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// Reads from bytes in memory, which must outlive the reader.
ReadAt ReadAtMemory(std::string_view bytes);

// Finds the "fmt " and "data" chunks of a WAVE file of `fileSize` bytes. Gives nothing for a file
// that is not a WAVE file or whose format can't be played: PCM of 8, 16, 24 or 32 bits, IEEE float
// of 32 or 64 bits, A-law and mu-law, plainly or in the extensible form, 1 to 8 channels.
std::optional<WaveLayout> ReadWaveLayout(const ReadAt& readAt, uint64_t fileSize);

} // namespace platform
