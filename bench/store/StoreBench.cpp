// One whole-file encryption or decryption through the encrypted file store.
//
//   store_bench PLAIN_FILE encrypt|decrypt
//
// encrypt writes PLAIN_FILE to PLAIN_FILE.enc (replaced atomically, synced before the rename, as
// the store always does); decrypt reads PLAIN_FILE.enc back to PLAIN_FILE.dec (a new private
// working copy, not synced, as the store leaves one). Prints the seconds the store took and the
// key and vector used, so that compare.sh can run openssl on the same bytes, one pass at a time
// beside ours.

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "platform/SafeFile.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string what = argc == 3 ? argv[2] : "";
    if (what != "encrypt" && what != "decrypt") {
        std::fprintf(stderr, "usage: %s PLAIN_FILE encrypt|decrypt\n", argv[0]);
        return 2;
    }
    const std::string plain = argv[1];
    const std::string encrypted = plain + ".enc";
    const std::string decrypted = plain + ".dec";

    crypto::FileKey key{};
    crypto::Iv iv{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x11 * i + 3);
    for (size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<uint8_t>(0x07 * i + 1);
    const crypto::StoreCall call{crypto::MissingInput::Throw, {}, nullptr, nullptr};

    if (what == "decrypt")
        platform::RemoveIfExists(decrypted);
    const auto start = std::chrono::steady_clock::now();
    if (what == "encrypt")
        crypto::EncryptFile(encrypted, plain, key, iv, call);
    else
        crypto::DecryptFile(encrypted, decrypted, key, iv, call);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    std::printf("key %s\n", crypto::LowerHex(key.data(), key.size()).c_str());
    std::printf("iv %s\n", crypto::LowerHex(iv.data(), iv.size()).c_str());
    std::printf("seconds %.4f\n", took.count());
    return 0;
}
