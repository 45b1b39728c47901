#pragma once

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

namespace crypto {

// AES (FIPS-197) on single 16-byte blocks, plus whole-buffer cipher-block chaining for callers
// that stream files, computed by the system's crypto library. The object holds key material: keep
// it local to one operation.
class CAescipher {
public:
    // Init modes, directions and key length codes.
    static constexpr uint32_t kModeEcb = 0;
    static constexpr uint32_t kModeCbc = 1;
    static constexpr uint32_t kModeCfb1 = 2;
    static constexpr uint32_t kEncrypt = 0;
    static constexpr uint32_t kDecrypt = 1;
    static constexpr uint32_t kKey128 = 0;
    static constexpr uint32_t kKey192 = 1;
    static constexpr uint32_t kKey256 = 2;

    CAescipher();
    ~CAescipher(); // clears the key schedule
    CAescipher(const CAescipher&) = delete;
    CAescipher& operator=(const CAescipher&) = delete;

    // 0 ready; -1 bad mode; -2 bad direction; -3 bad key length code; -4 no key. The vector is
    // copied (zeroed when null) once mode and direction have passed. The key schedule is made
    // here, once.
    int Init(uint32_t mode, uint32_t direction, const uint8_t* key, uint32_t keyLengthCode,
             const uint8_t* iv = nullptr);

    // One block; in and out may be the same. Needs Init with kEncrypt / kDecrypt respectively.
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

    // Cipher-block chaining over whole blocks; in and out may be the same buffer. chain holds the
    // vector (or the last cipher block of the previous call) and is left holding the last cipher
    // block, so a stream can be processed in pieces.
    void EncryptCbc(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t chain[16]) const;
    void DecryptCbc(const uint8_t* in, uint8_t* out, size_t blocks, uint8_t chain[16]) const;

    uint32_t state() const { return m_state; }
    uint32_t mode() const { return m_mode; }
    uint32_t direction() const { return m_direction; }
    const uint8_t* iv() const { return m_iv; }
    uint32_t rounds() const { return m_rounds; }

private:
    // Chains the blocks from the vector in the direction of Init.
    void Chain(const uint8_t* in, uint8_t* out, size_t blocks, const uint8_t vector[16]) const;

    uint32_t m_state = 1; // 1 not initialised, 0 ready
    uint32_t m_mode = 0;
    uint32_t m_direction = 0;
    uint8_t m_iv[16] = {};
    uint32_t m_rounds = 0;
    // The library's chaining context with the key's schedule, in the direction of Init. A single
    // block is a chain of one from a zero vector.
    evp_cipher_ctx_st* m_context = nullptr;
};

} // namespace crypto
