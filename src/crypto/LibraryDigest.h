#pragma once

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace crypto {

// The digests the system's crypto library computes for us.
enum class LibraryMd { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };

// One digest context of the library, made once and started afresh by begin(), so digesting one
// file after another allocates nothing per block. A failure of the library throws
// std::runtime_error.
class LibraryDigest {
public:
    LibraryDigest();
    ~LibraryDigest();
    LibraryDigest(const LibraryDigest&) = delete;
    LibraryDigest& operator=(const LibraryDigest&) = delete;

    void begin(LibraryMd md);
    void update(const void* data, size_t length);
    // Writes the digest to out (16 to 64 bytes by the algorithm); begin() comes before the next.
    void finish(uint8_t* out);

private:
    evp_md_ctx_st* context_;
};

} // namespace crypto
