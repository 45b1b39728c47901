#include "crypto/Kernels.h"

#include <atomic>

namespace crypto {

namespace {

// The one piece of process-wide state in the crypto layer: which kernels run. Relaxed ordering is
// enough, as every kernel gives the same results.
std::atomic<KernelChoice> g_choice{KernelChoice::Accelerated};

CpuFeatures Detect() {
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    features.shaNi = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") &&
                     __builtin_cpu_supports("ssse3");
    features.aesNi = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    features.vaes =
        features.aesNi && __builtin_cpu_supports("vaes") && __builtin_cpu_supports("avx2");
    features.bmi2 = __builtin_cpu_supports("bmi2");
    features.avx512vl = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
    return features;
}

} // namespace

void SelectKernels(KernelChoice choice) {
    g_choice.store(choice, std::memory_order_relaxed);
}

KernelChoice SelectedKernels() {
    return g_choice.load(std::memory_order_relaxed);
}

const CpuFeatures& DetectedCpuFeatures() {
    static const CpuFeatures detected = Detect();
    return detected;
}

CpuFeatures UsableCpuFeatures() {
    if (SelectedKernels() == KernelChoice::Portable)
        return {};
    return DetectedCpuFeatures();
}

} // namespace crypto
