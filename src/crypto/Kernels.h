#pragma once

#include <cstddef>
#include <cstdint>

namespace crypto {

// Which implementation of the digest and cipher kernels runs. Accelerated uses the CPU's SHA and
// AES instructions (and wider registers) where it has them and the portable code elsewhere;
// Portable forces the plain C++ code everywhere, so both can be checked on one machine.
enum class KernelChoice { Accelerated, Portable };

// Process-wide; meant for start-up, tests and benchmarks, not for switching mid-operation.
void SelectKernels(KernelChoice choice);
KernelChoice SelectedKernels();

// What the CPU offers (independent of the selection).
struct CpuFeatures {
    bool shaNi = false;
    bool aesNi = false;
    bool vaes = false; // AES on 256-bit registers (with AVX2)
    bool bmi2 = false;
    bool avx512vl = false; // with AVX-512F
};
const CpuFeatures& DetectedCpuFeatures();

// The features the selected kernels may use: all detected ones, or none when Portable is chosen.
CpuFeatures UsableCpuFeatures();

// Compression of whole blocks into a chaining state; the building blocks of the digests.
void Md5Blocks(uint32_t state[4], const uint8_t* data, size_t blocks);
void Sha1Blocks(uint32_t state[5], const uint8_t* data, size_t blocks);
void Sha256Blocks(uint32_t state[8], const uint8_t* data, size_t blocks);
void Sha512Blocks(uint64_t state[8], const uint8_t* data, size_t blocks);

} // namespace crypto
