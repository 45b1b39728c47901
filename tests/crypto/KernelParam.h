/*
 * Lets one test body run against both sets of crypto kernels. A suite derives from the fixture,
 * defines its cases with TEST_P and hands its name to the macro; the fixture then selects the
 * kernels around each case. The hexadecimal helpers turn written vectors into bytes and results
 * into comparable text.
 */
#pragma once

#include "crypto/Kernels.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace cryptotest {

// Runs a test once with the accelerated kernels and once with the portable ones, restoring the
// default afterwards.
class KernelTest : public ::testing::TestWithParam<crypto::KernelChoice> {
protected:
    void SetUp() override { crypto::SelectKernels(GetParam()); }
    // Runs after a failed assertion too, so a portable case does not leave its kernels selected
    // for later tests in the process.
    void TearDown() override { crypto::SelectKernels(crypto::KernelChoice::Accelerated); }
};

inline std::string KernelName(const ::testing::TestParamInfo<crypto::KernelChoice>& info) {
    return info.param == crypto::KernelChoice::Portable ? "Portable" : "Accelerated";
}

#define CRYPTO_BOTH_KERNELS(suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Kernels, suite,                                                                            \
        ::testing::Values(crypto::KernelChoice::Accelerated, crypto::KernelChoice::Portable),      \
        cryptotest::KernelName)

inline std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // The high half comes first and a leading zero is kept: 0x0A gives "0a".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

} // namespace cryptotest
