#pragma once

#include "platform/DiskSpace.h"
#include "platform/MemoryStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the memory and disk-space info bars show, worked out without the window: the figures, the
// texts and which gauge picture stands for a percentage.
namespace infobar {

using platform::MemoryStatus;
using platform::ParseMemInfo;
using platform::ReadMemoryStatus;

// available ÷ (total ÷ 100), both in integers; 0 when total is below 100.
int MemoryPercent(const MemoryStatus& status);
// "Memory available: " + percent + "%".
std::string MemoryText(int percent);

using platform::DiskSpace;
using platform::QueryDiskSpace;
// 100 × free ÷ total, truncated; 0 when total is 0.
int DiskPercent(const DiskSpace& space);

// "Disk space available: " followed by the amount with two decimals and its unit: KB above 1,024
// bytes, MB from 1,048,576, GB from 1,073,741,824. Nothing follows the label at 1,024 bytes or
// less.
std::string DiskSpaceText(double freeBytes);

// The measurement of the install folder's file system that the disk bar shows. When the folder's
// file system cannot be asked, the process's working folder is measured instead; when that fails
// too, free is 0 and percent keeps the previous value.
struct DiskMeasurement {
    double freeBytes = 0;
    int percent = 0;
};
DiskMeasurement MeasureInstallDisk(const std::string& installDirectory, int previousPercent);

// Gauge band of a percentage, 0 (below 20) .. 8 (90 and above); bands 1..7 are 20-29 .. 80-89.
int GaugeLevel(int percent);
// The picture ids of the gauges, by percentage.
int MemoryGaugePicture(int percent);
int DiskGaugePicture(int percent);

// The window icon after id in the animation: 413 .. 422, then 412 again.
int NextFrameIconId(int id);

// The countdown info bar's text for a number of seconds: "HH:MM:SS".
std::string CountdownText(int64_t seconds);
// The countdown as the bar shows it: an empty text reads "00:00:00".
std::string CountdownShown(const std::string& countdownText);

} // namespace infobar
