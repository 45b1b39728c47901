#include "registry/RegistryChange.h"

#include "platform/RecordText.h"
#include "ui/Progress.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace registry {

namespace {

constexpr char kDel = platform::kFieldSeparator;

struct ReportFields {
    std::string_view path;
    std::string_view type;
    std::string_view data;
    std::string_view code;
};

ReportFields Split(std::string_view line) {
    return {platform::FieldAt(line, 0), platform::FieldAt(line, 1), platform::FieldAt(line, 2),
            platform::FieldAt(line, 3)};
}

// The path up to its last "\": the records of this key and of every key whose path begins so
// follow a removed record of it.
std::string_view KeyPart(std::string_view path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

} // namespace

std::string_view CodeText(RegistryChangeCode code) {
    switch (code) {
    case RegistryChangeCode::Changed:
        return "C";
    case RegistryChangeCode::Removed:
        return "R";
    case RegistryChangeCode::Added:
        return "A";
    }
    return {};
}

void RegistryCounts::count(const RegistryChange& change) {
    switch (change.code) {
    case RegistryChangeCode::Changed:
        ++changed;
        return;
    case RegistryChangeCode::Removed:
        ++removed;
        return;
    case RegistryChangeCode::Added:
        ++added;
        return;
    }
}

std::string RegistryReportLine(const RegistryChange& change) {
    std::string line = change.path;
    line += kDel;
    line += change.code == RegistryChangeCode::Added ? change.liveText : change.storedText;
    line += kDel;
    line += CodeText(change.code);
    line += kDel;
    if (change.code == RegistryChangeCode::Changed) {
        line += change.liveText;
        line += kDel;
    }
    line += '\n';
    return line;
}

database::ReportFormat<RegistryChange> RegistryReportFormat() {
    return {.change = RegistryReportLine};
}

namespace ids = ui::progress_ids;

const RegistryShowIds kCheckWindowIds = {.root = ids::kRegistryRoot,
                                         .key = ids::kRegistryKey,
                                         .total = ids::kRegistryTotal,
                                         .added = ids::kRegistryAdded,
                                         .removed = ids::kRegistryRemoved,
                                         .changed = ids::kRegistryChanged,
                                         .notice = ids::kRegistryStatus};

// The complete-system window's registry section: the rows every component shares, then its own
// counts and status line.
const RegistryShowIds kComponentSectionIds = {.root = ids::kScanDrive,
                                              .key = ids::kScanFile,
                                              .total = ids::kScanTotal,
                                              .added = ids::kRegistrySectionAdded,
                                              .removed = ids::kRegistrySectionRemoved,
                                              .changed = ids::kRegistrySectionChanged,
                                              .notice = ids::kRegistrySectionStatus};

void ShowRegistryCounts(ui::Progress& window, const RegistryShowIds& ids,
                        const RegistryCounts& counts) {
    window.setText(ids.added, std::to_string(counts.added));
    window.setText(ids.removed, std::to_string(counts.removed));
    window.setText(ids.changed, std::to_string(counts.changed));
}

void VerifyRegistryReport(std::string& report, RegistryCounts& counts, ui::Progress* window,
                          const RegistryShowIds& ids) {
    if (window)
        window->setText(ids.notice, std::string(kVerifyingText));
    const std::vector<std::string_view> lines = platform::SplitLines(report);
    std::vector<ReportFields> fields;
    fields.reserve(lines.size());
    for (const std::string_view line : lines)
        fields.push_back(Split(line));
    // An added record that paired with a removed one; each pairs once.
    std::vector<bool> consumed(lines.size(), false);
    // The added records of each path, in order, so that a removed record's partner is a lookup
    // rather than a read through every record of its key: a key of many removed values would
    // otherwise be read over once for each of them.
    std::unordered_map<std::string_view, std::vector<size_t>> added;
    for (size_t i = 0; i < lines.size(); ++i)
        if (fields[i].code == "A")
            added[fields[i].path].push_back(i);
    // The end of the records after i whose paths begin with key: found once for a run of them and
    // kept for the removed records further on in it.
    std::unordered_map<std::string_view, size_t> runEnds;
    const auto runEnd = [&](size_t i, std::string_view key) {
        size_t& end = runEnds[key];
        if (end <= i)
            for (end = i + 1; end < lines.size() && fields[end].path.starts_with(key);)
                ++end;
        return end;
    };

    std::string paired;
    paired.reserve(report.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const ReportFields& line = fields[i];
        if (line.code == "A" && consumed[i])
            continue;
        if (line.code != "R") {
            paired += lines[i];
            paired += '\n';
            continue;
        }
        // Its partner is the first unpaired added record of the same path among the records that
        // follow within the key.
        size_t partner = lines.size();
        if (const auto same = added.find(line.path); same != added.end()) {
            const std::vector<size_t>& ofPath = same->second;
            auto next = std::upper_bound(ofPath.begin(), ofPath.end(), i);
            while (next != ofPath.end() && consumed[*next])
                ++next;
            if (next != ofPath.end() && *next < runEnd(i, KeyPart(line.path)))
                partner = *next;
        }
        if (partner == lines.size()) {
            paired += lines[i];
            paired += '\n';
            continue;
        }
        consumed[partner] = true;
        --counts.removed;
        --counts.added;
        const ReportFields& found = fields[partner];
        if (found.type != line.type || found.data != line.data) {
            ++counts.changed;
            paired += platform::JoinFieldsTerminated(
                {std::string(line.path), std::string(line.type), std::string(line.data), "C",
                 std::string(found.type), std::string(found.data)});
            paired += '\n';
        }
        if (window)
            ShowRegistryCounts(*window, ids, counts);
    }
    report = std::move(paired);
    if (window)
        window->setText(ids.notice, "");
}

} // namespace registry
