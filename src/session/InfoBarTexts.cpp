/*
 * Turns memory and disk measurements into whole percentages, label texts and gauge picture ids,
 * and formats a countdown. A percentage passes through GaugeLevel, whose band indexes the
 * nine-entry table of either gauge. Nothing is stored here, so a caller hands the previous disk
 * percentage back in.
 */
#include "session/InfoBarTexts.h"

#include "platform/Numbers.h"
#include "ui/ByteUnits.h"

#include <algorithm>

namespace infobar {

// Dividing the total first keeps the product 100 × available out of 64-bit arithmetic, but the
// truncated divisor can push the result past 100: 1,099 of 1,099 bytes gives 1099 / 10 = 109.
int MemoryPercent(const MemoryStatus& status) {
    const uint64_t hundredth = status.totalBytes / 100;
    if (hundredth == 0)
        return 0;
    return static_cast<int>(status.availableBytes / hundredth);
}

std::string MemoryText(int percent) {
    return "Memory available: " + platform::FormatInteger(percent) + "%";
}

int DiskPercent(const DiskSpace& space) {
    if (space.totalBytes == 0)
        return 0;
    // In floating point: 100 × free overflows 64 bits on file systems above 184 PB.
    return static_cast<int>(100.0L * space.freeToCallerBytes / space.totalBytes);
}

std::string DiskSpaceText(double freeBytes) {
    return "Disk space available: " + ui::ByteUnitText(freeBytes, 2, ui::UnitEdges::AboveKilo);
}

DiskMeasurement MeasureInstallDisk(const std::string& installDirectory, int previousPercent) {
    auto space = QueryDiskSpace(installDirectory);
    if (!space)
        space = QueryDiskSpace(".");
    if (!space)
        return {0, previousPercent};
    return {static_cast<double>(space->freeToCallerBytes), DiskPercent(*space)};
}

int GaugeLevel(int percent) {
    if (percent < 20)
        return 0;
    if (percent >= 90)
        return 8;
    // Bands 1 to 7 follow the tens digit: 20 gives 1, 89 gives 7.
    return percent / 10 - 1;
}

int MemoryGaugePicture(int percent) {
    // Indexed by band, so the last id, for 90 and above, is out of numeric sequence.
    static constexpr int kPictures[9] = {219, 227, 221, 222, 223, 224, 225, 226, 220};
    return kPictures[GaugeLevel(percent)];
}

int DiskGaugePicture(int percent) {
    static constexpr int kPictures[9] = {238, 231, 232, 233, 234, 235, 236, 237, 230};
    return kPictures[GaugeLevel(percent)];
}

int NextFrameIconId(int id) {
    if (id < 423)
        ++id;
    // 422 becomes 423 above and wraps here to 412 in the same call, so 423 is never returned.
    if (id >= 423)
        id = 412;
    return id;
}

namespace {

std::string TwoDigitPart(int64_t value) {
    std::string text = platform::FormatInteger(value);
    if (value < 10)
        text = "0" + text;
    return text.substr(0, 2);
}

} // namespace

// 3,725 seconds split into 1 hour, 2 minutes and 5 seconds: "01:02:05".
std::string CountdownText(int64_t seconds) {
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds - 3600 * hours) / 60;
    return TwoDigitPart(hours) + ":" + TwoDigitPart(minutes) + ":" +
           TwoDigitPart(seconds - 3600 * hours - 60 * minutes);
}

std::string CountdownShown(const std::string& countdownText) {
    return countdownText.empty() ? std::string("00:00:00") : countdownText;
}

} // namespace infobar
