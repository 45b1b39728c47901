/*
 * Measures free memory and disk space and turns the figures into the texts, percentages and
 * picture ids of the info bars. Byte counts become whole percentages, rounded down, and GaugeLevel
 * maps a percentage to one of nine steps that index both picture tables. A failed reading gives an
 * empty optional, except in MeasureInstallDisk, which falls back to earlier figures.
 */
#include "app/InfoBarTexts.h"

#include "platform/Numbers.h"
#include "ui/ByteUnits.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace infobar {

namespace {

// The kB figure after a "Name:" line start, or empty.
std::optional<uint64_t> MemInfoField(std::string_view text, std::string_view name) {
    size_t at = 0;
    while (at < text.size()) {
        // Without a final line feed, end is the text's size; at then passes the size and the loop
        // stops.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.substr(0, name.size()) == name) {
            const auto value = platform::ScanLeadingInteger(line.substr(name.size()));
            // The first line with the name decides: a bad figure there ends the search.
            if (!value || *value < 0)
                return std::nullopt;
            return static_cast<uint64_t>(*value) * 1024;
        }
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<MemoryStatus> ParseMemInfo(std::string_view text) {
    const auto total = MemInfoField(text, "MemTotal:");
    const auto available = MemInfoField(text, "MemAvailable:");
    if (!total || !available)
        return std::nullopt;
    return MemoryStatus{*available, *total};
}

std::optional<MemoryStatus> ReadMemoryStatus() {
    std::ifstream in("/proc/meminfo");
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemInfo(text.str());
}

int MemoryPercent(const MemoryStatus& status) {
    // Dividing first avoids the overflow that 100 × available could cause. With 16,000,000,000
    // bytes in total a hundredth is 160,000,000, so 4,000,000,000 available gives 25. A total
    // below 100 bytes gives 0 rather than a division by zero.
    const uint64_t hundredth = status.totalBytes / 100;
    if (hundredth == 0)
        return 0;
    return static_cast<int>(status.availableBytes / hundredth);
}

std::string MemoryText(int percent) {
    return "Memory available: " + platform::FormatInteger(percent) + "%";
}

std::optional<DiskSpace> QueryDiskSpace(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    struct statvfs facts {};
    if (::statvfs(path.c_str(), &facts) != 0)
        return std::nullopt;
    // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero. f_bavail
    // leaves out the blocks reserved for privileged users.
    const uint64_t unit = facts.f_frsize ? facts.f_frsize : facts.f_bsize;
    return DiskSpace{static_cast<uint64_t>(facts.f_bavail) * unit,
                     static_cast<uint64_t>(facts.f_blocks) * unit};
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
    // When the working directory can't be measured either, the free bytes drop to 0 but the last
    // percentage stays, so the gauge doesn't jump.
    if (!space)
        return {0, previousPercent};
    return {static_cast<double>(space->freeToCallerBytes), DiskPercent(*space)};
}

int GaugeLevel(int percent) {
    if (percent < 20)
        return 0;
    if (percent >= 90)
        return 8;
    // Runs from 1 at 20 percent to 7 at 89, so the result stays within 0 to 8. For example, 57
    // gives level 4: picture 223 for memory, 234 for disk.
    return percent / 10 - 1;
}

int MemoryGaugePicture(int percent) {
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
    // The tests run in sequence, so 422 is raised to 423 and at once becomes 412: the cycle shows
    // 412 to 422.
    if (id >= 423)
        id = 412;
    return id;
}

std::string CountdownShown(const std::string& countdownText) {
    return countdownText.empty() ? std::string("00:00:00") : countdownText;
}

} // namespace infobar
