// Throughput of the digests and the cipher as the program calls them, for comparison with
// `openssl speed` (bench/crypto/compare.sh). Argument: buffer size in bytes.
#include "crypto/CAescipher.h"
#include "crypto/FileDigest.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

using namespace crypto;

// Fills the buffer with a fixed pattern, so each run works on the same bytes: bits 11 to 18 of the
// product, so i = 0 gives 0 and i = 1 gives 239.
std::vector<uint8_t> Buffer(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 2654435761u >> 11);
    return data;
}

void Digest(benchmark::State& state, DigestAlgorithm algorithm) {
    const auto data = Buffer(size_t(state.range(0)));
    // The buffer is built before this loop and so stays out of the time; DoNotOptimize keeps the
    // otherwise unused digest from being dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(DigestBuffer(algorithm, data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Cbc(benchmark::State& state, uint32_t direction) {
    auto data = Buffer(size_t(state.range(0)));
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i * 7 + 1);
    CAescipher cipher;
    cipher.Init(CAescipher::kModeEcb, direction, key, CAescipher::kKey256);
    uint8_t chain[16] = {};
    // Only whole 16-byte blocks are passed on, 1024 for 16 KiB, yet the rate below counts the full
    // size, so sizes must stay multiples of 16.
    const size_t blocks = data.size() / 16;
    // Works in place: each iteration takes the previous one's output as its input.
    for (auto _ : state) {
        if (direction == CAescipher::kEncrypt)
            cipher.EncryptCbc(data.data(), data.data(), blocks, chain);
        else
            cipher.DecryptCbc(data.data(), data.data(), blocks, chain);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Shared by all the registrations, from 16 KiB to 256 MiB; the label makes names such as
// Digest/md5/bytes:16384.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size :
         {int64_t(16) << 10, int64_t(1) << 20, int64_t(16) << 20, int64_t(256) << 20})
        b->Args({size});
    b->ArgNames({"bytes"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Digest, md5, DigestAlgorithm::Md5)->Apply(Sizes);
BENCHMARK_CAPTURE(Digest, sha1, DigestAlgorithm::Sha1)->Apply(Sizes);
BENCHMARK_CAPTURE(Digest, sha256, DigestAlgorithm::Sha256)->Apply(Sizes);
BENCHMARK_CAPTURE(Digest, sha512, DigestAlgorithm::Sha512)->Apply(Sizes);
BENCHMARK_CAPTURE(Cbc, aes256_encrypt, CAescipher::kEncrypt)->Apply(Sizes);
BENCHMARK_CAPTURE(Cbc, aes256_decrypt, CAescipher::kDecrypt)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
