/*
 * Implements a database kind whose stored text is one name=value line per item: making such a
 * database, comparing it with a list in memory, and writing and reading back its changes.
 * MakeListDatabase writes the text that prepare later parses into recorded_, and compare walks
 * that list, so prepare has to run first. The report and log writers share their line marks and
 * layout with ReportedNames and LoggedNames, so a layout has to change on both sides at once.
 */
#include "support/ListKind.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "platform/FileTime.h"
#include "support/Installation.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

// The mark ends with the field separator, so a line matches only when LIST is its whole first
// field.
constexpr std::string_view kReportMark = "LIST\x7f";
constexpr std::string_view kLogMark = "Item: ";

} // namespace

int64_t ListComparison::prepare(store::OpenedDatabase& opened) {
    recorded_.clear();
    std::istringstream lines(opened.stored->readAll());
    for (std::string line; std::getline(lines, line);) {
        // getline takes off only the line feed; a carriage return left on the value would make
        // compare report an unchanged item as changed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Splits at the first equals sign: "a=b=c" gives name "a" and value "b=c", so a value may
        // hold one but a name may not. A line without one is skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            recorded_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    opened.stored.reset();
    return static_cast<int64_t>(recorded_.size());
}

void ListComparison::compare(ui::CheckObserver<ListChange>& observer) {
    ui::CheckTotals totals;
    totals.listed = static_cast<int64_t>(recorded_.size());
    auto valueNow = [this](const std::string& name) -> const std::string* {
        const auto found = std::find_if(now.begin(), now.end(),
                                        [&name](const auto& item) { return item.first == name; });
        return found == now.end() ? nullptr : &found->second;
    };
    for (const auto& [name, value] : recorded_) {
        observer.onItem(name);
        if (onItem)
            onItem(name);
        // Polled after the onItem hook, so a Cancel pressed there stops before this item is
        // counted as checked or unchecked. onFinished is still called, and added items are not
        // looked for.
        if (observer.cancelRequested()) {
            totals.cancelled = true;
            observer.onFinished(totals);
            return;
        }
        if (unreadable.count(name) != 0) {
            ++totals.unchecked;
            observer.onUnreadable(name,
                                  platform::FileError(platform::kCauseAccessDenied, 13, name));
            continue;
        }
        ++totals.checked;
        const std::string* current = valueNow(name);
        if (current && *current == value) {
            ++totals.identical;
            continue;
        }
        ++totals.changed;
        observer.onChange({name, value, current ? *current : ""});
    }
    // Added items count as changed but not as listed or checked. With a=1, b=2 recorded and a=1,
    // c=3 now, the totals are listed 2, checked 2, identical 1, changed 2: b removed and c added.
    for (const auto& [name, value] : now) {
        const bool recorded = std::any_of(recorded_.begin(), recorded_.end(),
                                          [&name](const auto& item) { return item.first == name; });
        if (recorded)
            continue;
        ++totals.changed;
        observer.onChange({name, "", value});
    }
    observer.onFinished(totals);
}

std::string ListDatabaseText(const ListItems& items) {
    std::string text;
    for (const auto& [name, value] : items)
        text += name + "=" + value + "\r\n";
    return text;
}

void MakeListDatabase(Installation& installation, const std::string& path, const ListItems& items) {
    installation.writeDatabase(path, ListDatabaseText(items));
    installation.appendIndexLine(crypto::FormatDatabaseIndexRecord(
        path, std::nullopt, "D", platform::FileTimeNow(), crypto::SealOfFile(path)));
}

std::string ListReportRecord(const ListChange& change) {
    return std::string(kReportMark) + change.path + "\x7f" + change.was + "\x7f" + change.now +
           "\r\n";
}

frames::ReportFormat<ListChange> ListReportFormat() {
    return {.change = ListReportRecord,
            .unreadable = [](const std::string& name, const platform::FileError& error) {
                return "UNREAD\x7f" + name + "\x7f" + error.causeName() + "\r\n";
            }};
}

void LogListChange(const ListChange& change, schedule::ScheduledLogEntry& entry) {
    entry.addLine(std::string(kLogMark) + change.path + " was \"" + change.was + "\", is \"" +
                  change.now + "\"");
}

std::vector<std::string> ReportedNames(const std::string& report) {
    std::vector<std::string> names;
    std::istringstream lines(report);
    // In "LIST", separator, "a", separator, the name starts at 5 and the next separator is at 6,
    // so one character is taken. UNREAD lines do not match the mark.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kReportMark, 0) == 0)
            names.push_back(line.substr(kReportMark.size(), line.find('\x7f', kReportMark.size()) -
                                                                kReportMark.size()));
    return names;
}

std::vector<std::string> LoggedNames(const std::string& log) {
    std::vector<std::string> names;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(kLogMark, 0) == 0)
            names.push_back(line.substr(kLogMark.size(), line.find(" was ") - kLogMark.size()));
    return names;
}

} // namespace testsupport
