/*
 * Runs AES in CBC mode through OpenSSL's EVP interface, with one context for each object. Init
 * sets key and direction; the block and CBC calls then go through Chain, which sets a vector and
 * feeds the data in pieces. They need an Init that returned 0, and though const they change the
 * shared context, so two threads must not use one object at once.
 */
#include "crypto/CAescipher.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>
#include <string>

namespace crypto {

namespace {

const EVP_CIPHER* Fetch(const char* name) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (cipher == nullptr)
        throw std::runtime_error(std::string("The system's crypto library offers no ") + name +
                                 " cipher.");
    return cipher;
}

// Fetched once for the process and kept, as a fetch searches the library's providers.
const EVP_CIPHER* CbcCipher(uint32_t keyLengthCode) {
    // The first call fetches all three, whichever length it asks for; if one fetch throws, the
    // next call tries again. The key length code is the index, so the order must follow kKey128 to
    // kKey256.
    static const EVP_CIPHER* const fetched[] = {Fetch("AES-128-CBC"), Fetch("AES-192-CBC"),
                                                Fetch("AES-256-CBC")};
    return fetched[keyLengthCode];
}

[[noreturn]] void ThrowLibraryFailure() {
    throw std::runtime_error("The system's crypto library failed to run the AES cipher.");
}

constexpr uint8_t kZeroVector[16] = {};

// The library counts a call's bytes in an int.
constexpr size_t kMostBlocksACall = size_t(1) << 26;

} // namespace

CAescipher::CAescipher() = default;

CAescipher::~CAescipher() {
    EVP_CIPHER_CTX_free(m_context); // clears the schedule
}

int CAescipher::Init(uint32_t mode, uint32_t direction, const uint8_t* key, uint32_t keyLengthCode,
                     const uint8_t* iv) {
    m_state = 1;
    if (mode > kModeCfb1)
        return -1;
    m_mode = mode;
    if (direction > kDecrypt)
        return -2;
    m_direction = direction;
    // Kept for iv() alone: the chaining calls take their vector from the caller.
    if (iv)
        std::memcpy(m_iv, iv, sizeof m_iv);
    else
        std::memset(m_iv, 0, sizeof m_iv);
    if (keyLengthCode > kKey256)
        return -3;
    if (!key)
        return -4;

    // AES rounds by key length: 10, 12 or 14 for codes 0, 1 and 2.
    m_rounds = 10 + 2 * keyLengthCode;
    if (m_context == nullptr) {
        m_context = EVP_CIPHER_CTX_new();
        if (m_context == nullptr)
            throw std::bad_alloc();
    }
    // Padding is off so that each update returns as many bytes as it was given; with it on,
    // decryption would hold back the last block and fail Chain's length check.
    if (EVP_CipherInit_ex2(m_context, CbcCipher(keyLengthCode), key, kZeroVector,
                           direction == kEncrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_context, 0) != 1)
        ThrowLibraryFailure();
    m_state = 0;
    return 0;
}

void CAescipher::Chain(const uint8_t* in, uint8_t* out, size_t blocks,
                       const uint8_t vector[16]) const {
    // A new vector for the same key: the schedule is kept.
    if (EVP_CipherInit_ex2(m_context, nullptr, nullptr, vector, -1, nullptr) != 1)
        ThrowLibraryFailure();
    while (blocks > 0) {
        // At most 2^26 blocks, or 2^30 bytes, so the count fits an int. The context carries the
        // chaining from one piece to the next.
        const size_t now = std::min(blocks, kMostBlocksACall);
        int written = 0;
        if (EVP_CipherUpdate(m_context, out, &written, in, static_cast<int>(now * 16)) != 1 ||
            static_cast<size_t>(written) != now * 16)
            ThrowLibraryFailure();
        in += now * 16;
        out += now * 16;
        blocks -= now;
    }
}

void CAescipher::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    Chain(in, out, 1, kZeroVector);
}

void CAescipher::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    Chain(in, out, 1, kZeroVector);
}

void CAescipher::EncryptCbc(const uint8_t* in, uint8_t* out, size_t blocks,
                            uint8_t chain[16]) const {
    // With no blocks the chain must stay as it is, and blocks - 1 below would wrap round.
    if (blocks == 0)
        return;
    Chain(in, out, blocks, chain);
    std::memcpy(chain, out + (blocks - 1) * 16, 16);
}

void CAescipher::DecryptCbc(const uint8_t* in, uint8_t* out, size_t blocks,
                            uint8_t chain[16]) const {
    if (blocks == 0)
        return;
    // Taken before the blocks are decrypted, as out may be in.
    uint8_t last[16];
    std::memcpy(last, in + (blocks - 1) * 16, 16);
    Chain(in, out, blocks, chain);
    std::memcpy(chain, last, 16);
}

} // namespace crypto
