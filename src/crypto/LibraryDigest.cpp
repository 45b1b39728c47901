/*
 * Computes digests through the system's crypto library with one reusable context. A digest runs
 * from begin(), which picks the method from a table shared by the process, through any number of
 * update() calls to finish(). The context belongs to the object and is freed with it.
 */
#include "crypto/LibraryDigest.h"

#include <new>
#include <openssl/evp.h>
#include <stdexcept>
#include <string>

namespace crypto {

namespace {

const EVP_MD* Fetch(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr)
        throw std::runtime_error(std::string("The system's crypto library offers no ") + name +
                                 " digest.");
    return md;
}

// Fetched once for the process and kept: a fetch searches the library's providers, too dear to
// repeat for every file.
const EVP_MD* Fetched(LibraryMd md) {
    // The order must match LibraryMd, whose value is the index: Sha256 is 3 and picks the fourth
    // entry. If a Fetch throws, the table stays uninitialised and the next call builds it again.
    static const EVP_MD* const fetched[] = {Fetch("MD5"),    Fetch("SHA1"),   Fetch("SHA224"),
                                            Fetch("SHA256"), Fetch("SHA384"), Fetch("SHA512")};
    return fetched[static_cast<int>(md)];
}

[[noreturn]] void ThrowLibraryFailure() {
    throw std::runtime_error("The system's crypto library failed to compute a digest.");
}

} // namespace

LibraryDigest::LibraryDigest() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr)
        throw std::bad_alloc();
}

LibraryDigest::~LibraryDigest() {
    EVP_MD_CTX_free(context_);
}

void LibraryDigest::begin(LibraryMd md) {
    if (EVP_DigestInit_ex2(context_, Fetched(md), nullptr) != 1)
        ThrowLibraryFailure();
}

void LibraryDigest::update(const void* data, size_t length) {
    if (EVP_DigestUpdate(context_, data, length) != 1)
        ThrowLibraryFailure();
}

void LibraryDigest::finish(uint8_t* out) {
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, out, &length) != 1)
        ThrowLibraryFailure();
}

} // namespace crypto
