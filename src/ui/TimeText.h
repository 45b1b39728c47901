#pragma once

#include "platform/FileTime.h"

#include <compare>
#include <optional>
#include <string>

// Times as the program shows them: in local time, to the whole second.
namespace ui {

// A moment as calendar fields in local time, to the whole second.
struct LocalTimeFields {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalTimeFields&) const = default;
};

// The local calendar fields of a file time, milliseconds dropped; empty for 0 ("Indeterminate") or
// a time the system cannot convert. What the list shows and what the time criteria test.
std::optional<LocalTimeFields> LocalFields(platform::FileTime time);

// "hh:mm:ss   d.m.yyyy" in local time; empty for a time before firstYear ("Indeterminate").
std::optional<std::string> TimeText(platform::FileTime time, int firstYear = 1980);
inline constexpr const char* kIndeterminate = "Indeterminate";

} // namespace ui
