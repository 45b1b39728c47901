// Whole-file encryption and decryption through the encrypted file store, in MB/s.
//
//   store_bench PLAIN_FILE [ROUNDS]
//
// Encrypts PLAIN_FILE to PLAIN_FILE.enc (replaced atomically, synced before the rename, as the
// store always does) and decrypts it back to PLAIN_FILE.dec (a new private working copy), ROUNDS
// times each (default 3), and prints the best rate of each with the key and vector used, so that
// compare.sh can run openssl on the same bytes.

#include "crypto/EncryptedFile.h"
#include "crypto/HexText.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

double BestSeconds(int rounds, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLAIN_FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string plain = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string encrypted = plain + ".enc";
    const std::string decrypted = plain + ".dec";

    crypto::FileKey key{};
    crypto::Iv iv{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0x11 * i + 3);
    for (size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<uint8_t>(0x07 * i + 1);
    const crypto::StoreCall call{crypto::MissingInput::Throw, {}, nullptr, nullptr};

    const double megabytes = static_cast<double>(platform::Stat(plain).size) / 1e6;
    const double encrypt =
        BestSeconds(rounds, [&] { crypto::EncryptFile(encrypted, plain, key, iv, call); });
    const double decrypt = BestSeconds(rounds, [&] {
        platform::RemoveIfExists(decrypted);
        crypto::DecryptFile(encrypted, decrypted, key, iv, call);
    });

    std::printf("key %s\n", crypto::LowerHex(key.data(), key.size()).c_str());
    std::printf("iv %s\n", crypto::LowerHex(iv.data(), iv.size()).c_str());
    std::printf("store encrypt %.1f MB/s\n", megabytes / encrypt);
    std::printf("store decrypt %.1f MB/s\n", megabytes / decrypt);
    return 0;
}
