/*
 * Holds the checks that need no look into a file's contents. Plain predicates compare one fact
 * with the chosen bounds, and the functions that return a CandidateTest wrap them in a closure
 * which picks the fact from the candidate and turns the answer into a verdict. The closures
 * capture copies of the choices, so they stay valid after the AddCriteria is gone. InLocation is
 * used directly, without such a wrapper here.
 */
#include "filecontents/select/FactTests.h"

#include "filecontents/select/AttributeMatch.h"
#include "platform/AsciiCase.h"
#include "ui/TimeText.h"

#include <algorithm>
#include <optional>
#include <string>

namespace filecontents {

namespace {

ui::LocalTimeFields FieldsOf(const LocalMoment& m) {
    return {m.year, m.month, m.day, m.hour, m.minute, m.second};
}

// Only the file's extension is mapped, never the typed text. The form of std::equal with both ends
// also demands equal lengths, so a mere beginning does not match.
bool EqualsMapped(std::string_view typed, std::string_view extension, char (*map)(char)) {
    return std::equal(typed.begin(), typed.end(), extension.begin(), extension.end(),
                      [map](char t, char e) { return t == map(e); });
}

Verdict VerdictOf(bool matches) {
    return matches ? Verdict::Match : Verdict::NoMatch;
}

} // namespace

bool SizeMatches(uint64_t size, SizeTest test, uint32_t first, uint32_t second) {
    switch (test) {
    case SizeTest::LargerThan:
        // The 32-bit bound is widened to 64 bits for the comparison, so a file above 4 GiB keeps
        // its full size.
        return size > first;
    case SizeTest::SmallerThan:
        return size < first;
    case SizeTest::EqualTo:
        return size == first;
    case SizeTest::Between:
        // Both bounds are left out: 100 and 102 take only 101. Bounds in falling order take
        // nothing.
        return first < size && size < second;
    default:
        return false;
    }
}

bool TimeMatches(platform::FileTime time, TimeTest test, const LocalMoment& first,
                 const LocalMoment& second) {
    // Without usable fields the answer is no for every test, Before and After included.
    const std::optional<ui::LocalTimeFields> file = ui::LocalFields(time);
    if (!file)
        return false;
    switch (test) {
    case TimeTest::Before:
        return *file < FieldsOf(first);
    case TimeTest::After:
        return *file > FieldsOf(first);
    case TimeTest::At:
        return *file == FieldsOf(first);
    case TimeTest::Between:
        return FieldsOf(first) < *file && *file < FieldsOf(second);
    default:
        return false;
    }
}

std::string_view ExtensionOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A leading dot does not start an extension: ".profile" has none, "a.tar.gz" has "gz", and
    // "name." has an empty one. The result is a view into name and lives no longer than its text.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

bool ExtensionMatches(std::string_view name, std::string_view typed) {
    if (typed == "*")
        return true;
    const std::string_view extension = ExtensionOf(name);
    // Typed "EXE" takes "a.EXE" and "a.exe" but not "a.Exe"; typed "Exe" takes only "a.Exe", as
    // neither mapping yields mixed case.
    return typed == extension || EqualsMapped(typed, extension, platform::AsciiUpper) ||
           EqualsMapped(typed, extension, platform::AsciiLower);
}

bool InLocation(std::string_view path, std::string_view location) {
    if (location == "*")
        return true;
    // This also turns away an empty location, which the call of back() below relies on.
    if (!location.starts_with('/')) // a relative location names no folder
        return false;
    // Only one slash goes. The location "/" becomes empty, and "/a" then passes because its first
    // byte is the slash looked for below.
    if (location.back() == '/')
        location.remove_suffix(1);
    if (!path.starts_with(location))
        return false;
    // For "/srv/data" the byte at index 9 decides: a slash in "/srv/data/a", a "b" in
    // "/srv/database". The extra 1 asks for something after that slash.
    return path.size() == location.size() ||
           (path.size() > location.size() + 1 && path[location.size()] == '/');
}

CandidateTest SizeTestOf(const AddCriteria& criteria) {
    const SizeTest test = criteria.sizeTest;
    const auto first = static_cast<uint32_t>(criteria.sizeFirst);
    const auto second = static_cast<uint32_t>(criteria.sizeSecond);
    return [=](const Candidate& c, const CriterionContext&) {
        return VerdictOf(SizeMatches(c.size, test, first, second));
    };
}

CandidateTest TimeTestOf(const AddCriteria& criteria) {
    // Any kind other than Created tests the last write time.
    const bool created = criteria.timeKind == TimeKind::Created;
    const TimeTest test = criteria.timeTest;
    const LocalMoment first = criteria.firstMoment;
    const LocalMoment second = criteria.secondMoment;
    return [=](const Candidate& c, const CriterionContext&) {
        return VerdictOf(TimeMatches(created ? c.creation : c.lastWrite, test, first, second));
    };
}

CandidateTest ExtensionTestOf(const AddCriteria& criteria) {
    return [typed = criteria.extension](const Candidate& c, const CriterionContext&) {
        return VerdictOf(ExtensionMatches(c.name, typed));
    };
}

CandidateTest AttributeTestOf(const AddCriteria& criteria) {
    return [choice = criteria.attributes](const Candidate& c, const CriterionContext&) {
        return VerdictOf(FileMatchesAttributes(c.attributes, choice));
    };
}

} // namespace filecontents
