#pragma once

#include <cstdint>

// The numbers of the small pictures the lists and report views show, and of the gauges of the
// file-contents list's info bars, as the picture sets hold them.

// Positions of the small pictures the list shows (the image list of the list view).
namespace images {
inline constexpr int kFolder = 0;
inline constexpr int kFolderInverted = 2;
inline constexpr int kDocument = 3;
inline constexpr int kWarning = 22;
inline constexpr int kWarningInverted = 23;
inline constexpr int kRootFolder = 24;
inline constexpr int kHeaderFolder = 52; // the folder of a report view's column headers
inline constexpr int kFirstFileIcon = 56;
} // namespace images

// The size picture: a red, green or blue cylinder by band, or the warning for an empty file.
int SizeImage(uint64_t size, bool inverted);
// The size gauge level, 0 .. 35 (12 and 24 unused).
int SizeGaugeLevel(double total);
// The entry-count gauge level: 0 empty, 1 below 100, 2 below 1000, 3 below 10000, 4 from 10000.
int CountGaugeLevel(int64_t count);
