/*
 * Walks the chunks of a RIFF file through a caller-supplied reader until it holds one format and
 * one data chunk, then reduces them to a WaveLayout. Samples are never read, only located.
 * ReadFormat checks the format before the data size is trimmed, which keeps the divisor used there
 * above zero. Multi-byte fields are assembled byte by byte as little-endian, so neither the host's
 * byte order nor alignment matters.
 */
#include "platform/WaveFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatALaw = 6;
constexpr uint16_t kFormatMuLaw = 7;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(Le16(p)) | (static_cast<uint32_t>(Le16(p + 2)) << 16);
}

// Fills the format fields from a "fmt " chunk; false when the format can't be played.
bool ReadFormat(const unsigned char* fmt, size_t size, WaveLayout& layout) {
    if (size < 16)
        return false;
    uint16_t tag = Le16(fmt);
    layout.channels = Le16(fmt + 2);
    layout.sampleRate = Le32(fmt + 4);
    layout.blockAlign = Le16(fmt + 12);
    layout.bitsPerSample = Le16(fmt + 14);
    if (tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes are
        // the plain format tag.
        if (size < 40 || Le16(fmt + 16) < 22)
            return false;
        // The sub-format then passes the same checks as a plain tag; another extensible tag found
        // here falls to the default and is refused.
        tag = Le16(fmt + 24);
    }
    switch (tag) {
    case kFormatPcm:
        if (layout.bitsPerSample != 8 && layout.bitsPerSample != 16 && layout.bitsPerSample != 24 &&
            layout.bitsPerSample != 32)
            return false;
        layout.encoding = layout.bitsPerSample == 8 ? WaveLayout::Encoding::UnsignedInt
                                                    : WaveLayout::Encoding::SignedInt;
        break;
    case kFormatFloat:
        if (layout.bitsPerSample != 32 && layout.bitsPerSample != 64)
            return false;
        layout.encoding = WaveLayout::Encoding::Float;
        break;
    case kFormatALaw:
    case kFormatMuLaw:
        if (layout.bitsPerSample != 8)
            return false;
        layout.encoding =
            tag == kFormatALaw ? WaveLayout::Encoding::ALaw : WaveLayout::Encoding::MuLaw;
        break;
    default:
        return false;
    }
    // The frame size must match exactly: 2 channels of 24 bits need 2 * 3 = 6. With at least one
    // channel of at least 8 bits, blockAlign can't be 0.
    return layout.channels >= 1 && layout.channels <= 8 && layout.sampleRate >= 1000 &&
           layout.sampleRate <= 768000 &&
           layout.blockAlign == layout.channels * (layout.bitsPerSample / 8);
}

} // namespace

ReadAt ReadAtMemory(std::string_view bytes) {
    return [bytes](uint64_t offset, void* buffer, size_t size) -> size_t {
        // Returning early for an offset at or past the end keeps the subtraction below from
        // wrapping.
        if (offset >= bytes.size())
            return 0;
        const size_t count = std::min<size_t>(size, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, count);
        return count;
    };
}

std::optional<WaveLayout> ReadWaveLayout(const ReadAt& readAt, uint64_t fileSize) {
    unsigned char header[12];
    if (fileSize < sizeof header || readAt(0, header, sizeof header) != sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;

    // The chunks end where the RIFF size says, or at the end of the file when that is sooner.
    const uint64_t riffEnd =
        std::min<uint64_t>(fileSize, 8 + static_cast<uint64_t>(Le32(header + 4)));
    WaveLayout layout;
    bool haveFormat = false;
    bool haveData = false;
    uint64_t offset = sizeof header;
    // Either chunk may come first, and nothing after the second one found is read. Each pass moves
    // offset on by at least 8, so empty chunks can't stall the loop.
    while (offset + 8 <= riffEnd && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (readAt(offset, chunk, sizeof chunk) != sizeof chunk)
            return std::nullopt;
        const uint64_t size = Le32(chunk + 4);
        const uint64_t body = offset + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            std::array<unsigned char, 40> fmt{};
            // A longer chunk is read only up to its first 40 bytes; a shorter one leaves the
            // length check to ReadFormat.
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, fmt.size()));
            if (readAt(body, fmt.data(), wanted) != wanted ||
                !ReadFormat(fmt.data(), wanted, layout))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            layout.dataOffset = body;
            // The loop condition keeps body within fileSize, so this can't wrap. A chunk claiming
            // 4000 bytes at body 44 of a 1044-byte file gets 1000.
            layout.dataBytes = std::min(size, fileSize - body);
            haveData = true;
        }
        offset = body + size + (size & 1); // chunks are padded to an even length
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    // Waits until after the loop because the data chunk may precede the format. With 4-byte
    // frames, 1003 bytes become 1000.
    layout.dataBytes -= layout.dataBytes % layout.blockAlign;
    return layout;
}

} // namespace platform
