/*
 * Turns a seed into repeatable key and IV bytes, so tests get the same ciphertext on every run.
 */
#pragma once

#include "crypto/FileKey.h"

#include <cstdint>
#include <random>
#include <string>

namespace storetest {

inline crypto::FileKey KeyFrom(uint64_t seed) {
    std::mt19937_64 random(seed);
    crypto::FileKey key;
    for (auto& byte : key)
        byte = static_cast<uint8_t>(random());
    return key;
}

inline crypto::Iv IvFrom(uint64_t seed) {
    // The xor keeps a key and an IV made from one seed on different byte streams.
    std::mt19937_64 random(seed ^ 0x5bd1e995u);
    crypto::Iv iv;
    for (auto& byte : iv)
        byte = static_cast<uint8_t>(random());
    return iv;
}

} // namespace storetest
