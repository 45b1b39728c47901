#include "filecontents/check/StatusBar.h"

namespace filecontents {

ByteCopySteps StepsForByteCopy(uint64_t n) {
    struct Band {
        uint64_t low, high;
        int64_t perStep;
    };
    static constexpr Band kBands[] = {{65000, 650000, 10},
                                      {650000, 6500000, 100},
                                      {6500000, 65000000, 1000},
                                      {65000000, 650000000, 10000}};
    for (const Band& band : kBands) {
        if (n > band.low && n < band.high)
            return {static_cast<int64_t>(n) / band.perStep, band.perStep};
    }
    return {static_cast<int64_t>(n), 1};
}

} // namespace filecontents
