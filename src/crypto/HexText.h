#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crypto {

// Digest bytes as lower-case hexadecimal, two characters per byte, first byte first.
inline void WriteLowerHex(const uint8_t* bytes, size_t count, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

inline std::string LowerHex(const uint8_t* bytes, size_t count) {
    std::string text(2 * count, '0');
    WriteLowerHex(bytes, count, text.data());
    return text;
}

} // namespace crypto
