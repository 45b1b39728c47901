#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace crypto {

// The digest of a file-contents database, stored as the digit after "*" in its index record.
enum class DigestAlgorithm : char {
    Md5 = '0',
    Sha1 = '1',
    Sha256 = '2',
    Sha512 = '3',
};

inline std::optional<DigestAlgorithm> DigestAlgorithmFromDigit(char digit) {
    if (digit < '0' || digit > '3')
        return std::nullopt;
    return static_cast<DigestAlgorithm>(digit);
}

inline char DigestDigit(DigestAlgorithm algorithm) {
    return static_cast<char>(algorithm);
}

// Bytes of the raw digest: 16, 20, 32 or 64.
inline size_t DigestByteLength(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        return 16;
    case DigestAlgorithm::Sha1:
        return 20;
    case DigestAlgorithm::Sha256:
        return 32;
    case DigestAlgorithm::Sha512:
        return 64;
    }
    return 0;
}

// Characters of the lower-case hexadecimal digest: 32, 40, 64 or 128.
inline size_t DigestHexLength(DigestAlgorithm algorithm) {
    return 2 * DigestByteLength(algorithm);
}

// Whether text is a digest as the digesters write it: lower-case hexadecimal of one of the
// digests' lengths.
inline bool IsDigestText(std::string_view text) {
    constexpr DigestAlgorithm kAlgorithms[] = {DigestAlgorithm::Md5, DigestAlgorithm::Sha1,
                                               DigestAlgorithm::Sha256, DigestAlgorithm::Sha512};
    if (std::none_of(std::begin(kAlgorithms), std::end(kAlgorithms),
                     [&](DigestAlgorithm a) { return DigestHexLength(a) == text.size(); }))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace crypto
