/*
 * Turns byte sizes and entry counts into the picture and gauge numbers declared in the header.
 * Each size function picks one of three ascending tables (up to 1024 bytes, up to 1048576, and
 * above), lets BandOf find the position within it, and adds that to the first number of the group.
 * Zero is answered before the tables are consulted. The functions keep no state, so they can be
 * called in any order.
 */
#include "windows/PictureNumbers.h"

#include <array>
#include <cstddef>

namespace {

// The index of the first bound that holds value (each bound included), or bounds.size().
template <size_t N> size_t BandOf(double value, const std::array<double, N>& bounds) {
    // The bounds must ascend, since the first match wins. With 10, 50, 100 a value of 50 gives 1
    // and 51 gives 2.
    for (size_t i = 0; i < N; ++i) {
        if (value <= bounds[i])
            return i;
    }
    return N;
}

constexpr std::array<double, 11> kTotalBytesBands{10,  50,  100, 200, 300, 400,
                                                  500, 600, 700, 800, 1024};
constexpr std::array<double, 11> kTotalKiloBands{10000,  50000,  100000, 200000, 300000, 400000,
                                                 500000, 600000, 700000, 800000, 1048576};
// No closing bound here: a total above 8e8 falls through BandOf to 10, which makes level 35, the
// highest.
constexpr std::array<double, 10> kTotalMegaBands{1e7, 5e7, 1e8, 2e8, 3e8, 4e8, 5e8, 6e8, 7e8, 8e8};

constexpr std::array<double, 12> kFileBytesBands{10,  50,  100, 200, 300, 400,
                                                 500, 600, 700, 800, 900, 1024};
constexpr std::array<double, 12> kFileKiloBands{10000,  50000,  100000, 200000, 300000, 400000,
                                                500000, 600000, 700000, 800000, 900000, 1048576};
constexpr std::array<double, 11> kFileMegaBands{1e7, 5e7, 1e8, 2e8, 3e8, 4e8,
                                                5e8, 6e8, 7e8, 8e8, 9e8};

} // namespace

int SizeImage(uint64_t size, bool inverted) {
    if (size == 0)
        return inverted ? images::kWarningInverted : images::kWarning;
    const double value = static_cast<double>(size);
    // The red numbers run backwards: 45 bytes is band 1 and gives 14, while 1024 bytes is band 11
    // and gives 4.
    if (value <= kFileBytesBands.back())
        return 15 - static_cast<int>(BandOf(value, kFileBytesBands)); // tallest red at 4
    // Reached only above 1024 bytes, so 1500 falls in band 0 and gives 25; the last band gives 36,
    // just below the next group's 37.
    if (value <= kFileKiloBands.back())
        return 25 + static_cast<int>(BandOf(value, kFileKiloBands));
    return 37 + static_cast<int>(BandOf(value, kFileMegaBands));
}

int SizeGaugeLevel(double total) {
    if (total <= 0)
        return 0;
    if (total <= kTotalBytesBands.back())
        return 1 + static_cast<int>(BandOf(total, kTotalBytesBands));
    if (total <= kTotalKiloBands.back())
        return 13 + static_cast<int>(BandOf(total, kTotalKiloBands));
    return 25 + static_cast<int>(BandOf(total, kTotalMegaBands));
}

int CountGaugeLevel(int64_t count) {
    if (count <= 0)
        return 0;
    if (count < 100)
        return 1;
    if (count < 1000)
        return 2;
    if (count < 10000)
        return 3;
    return 4;
}
