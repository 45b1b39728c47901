#pragma once

#include <string_view>

// Letter case of the ASCII letters alone: names, texts and bytes are compared without regard to
// case only for A-Z and a-z, whatever the locale; every other byte, those above 127 included,
// stays as it is.
namespace platform {

constexpr bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

constexpr unsigned char AsciiLower(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

constexpr unsigned char AsciiUpper(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

constexpr char AsciiLower(char c) {
    return static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
}

constexpr char AsciiUpper(char c) {
    return static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
}

// Equal bytes, the ASCII letters compared without regard to their case.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace platform
