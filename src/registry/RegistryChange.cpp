#include "registry/RegistryChange.h"

#include "platform/RecordText.h"
#include "registry/StoredRecordLines.h"
#include "ui/Progress.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace registry {

namespace {

constexpr char kDel = platform::kFieldSeparator;

namespace colours = ui::colours;

// Each code as the report writes it and as the view shows it, in the order of RegistryChangeCode.
struct CodeRow {
    std::string_view text;
    RegistryReportCode shown;
};
constexpr CodeRow kCodes[] = {
    {"C", {"Changed.", ui::RowOnGrey(3, colours::kRed)}},
    {"R", {"Removed.", ui::RowOnList(2, colours::kDarkGreen)}},
    {"A", {"Added.", ui::RowOnList(1, colours::kBlue)}},
};
constexpr RegistryReportCode kOtherCode = {{}, ui::PlainRow(0)};

// A record's text after its path, as a change holds it.
std::string TypeAndData(const RegChkLine& line) {
    std::string text(line.type);
    text += kDel;
    text += line.data;
    return text;
}

// The path up to its last "\": the records of this key and of every key whose path begins so
// follow a removed record of it.
std::string_view KeyPart(std::string_view path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

} // namespace

std::string_view CodeText(RegistryChangeCode code) {
    return kCodes[static_cast<size_t>(code)].text;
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

frames::ReportFormat<RegistryChange> RegistryReportFormat() {
    return {.change = RegistryReportLine};
}

std::string_view RegChkLine::root() const {
    const size_t slash = path.find('\\');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view RegChkLine::below() const {
    const size_t slash = path.find('\\');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const RegistryReportCode& RegChkLine::reportCode() const {
    for (const CodeRow& known : kCodes)
        if (known.text == code)
            return known.shown;
    return kOtherCode;
}

RegChkLine ReadRegChkLine(std::string_view line) {
    // The fields in place: the pairing pass reads every line of a report.
    std::array<std::string_view, 6> fields{};
    for (size_t i = 0, start = 0; i < fields.size() && start < line.size(); ++i) {
        const size_t end = std::min(line.find(kDel, start), line.size());
        fields[i] = line.substr(start, end - start);
        start = end + 1;
    }
    // The type and data found now follow only a change's code.
    const bool changed = fields[3] == CodeText(RegistryChangeCode::Changed);
    return {.path = fields[0],
            .type = fields[1],
            .data = fields[2],
            .code = fields[3],
            .newType = changed ? fields[4] : std::string_view(),
            .newData = changed ? fields[5] : std::string_view()};
}

platform::ReportLines<RegChkLine> ParseRegChkReport(std::string_view text) {
    return platform::ReadReportLines<RegChkLine>(text, ReadRegChkReportLine, kRegChkLineEnds);
}

std::optional<RegChkLine> ReadRegChkReportLine(std::string_view raw) {
    const RegChkLine line = ReadRegChkLine(raw);
    const bool changed = line.code == CodeText(RegistryChangeCode::Changed);
    const auto separators = std::count(raw.begin(), raw.end(), kDel);
    if (separators != (changed ? 6 : 4) || &line.reportCode() == &kOtherCode)
        return std::nullopt;
    // The record as stored, or as found for an added one, then what was found of a changed one.
    const std::string_view record =
        raw.substr(0, static_cast<size_t>(line.code.data() - raw.data()) - 1);
    if (!HasRecordShape(record) || (changed && !(platform::IsEscapedRecordText(line.newType) &&
                                                 platform::IsEscapedRecordText(line.newData))))
        return std::nullopt;
    return line;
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

void VerifyRegistryReport(std::string& report, frames::ChangeCounts& counts, ui::Progress* window,
                          const RegistryShowIds& ids) {
    if (window)
        window->setText(ids.notice, std::string(kVerifyingText));
    const std::vector<std::string_view> lines = platform::SplitLines(report);
    std::vector<RegChkLine> fields;
    fields.reserve(lines.size());
    for (const std::string_view line : lines)
        fields.push_back(ReadRegChkLine(line));
    const std::string_view addedCode = CodeText(RegistryChangeCode::Added);
    const std::string_view removedCode = CodeText(RegistryChangeCode::Removed);
    // An added record that paired with a removed one; each pairs once.
    std::vector<bool> consumed(lines.size(), false);
    // The added records of each path, in order, so that a removed record's partner is a lookup
    // rather than a read through every record of its key: a key of many removed values would
    // otherwise be read over once for each of them.
    std::unordered_map<std::string_view, std::vector<size_t>> added;
    for (size_t i = 0; i < lines.size(); ++i)
        if (fields[i].code == addedCode)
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
        const RegChkLine& line = fields[i];
        if (line.code == addedCode && consumed[i])
            continue;
        if (line.code != removedCode) {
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
        const RegChkLine& found = fields[partner];
        if (found.type != line.type || found.data != line.data) {
            ++counts.changed;
            paired += RegistryReportLine({.code = RegistryChangeCode::Changed,
                                          .path = std::string(line.path),
                                          .storedText = TypeAndData(line),
                                          .liveText = TypeAndData(found)});
        }
        if (window)
            counts.showIn(*window, ids);
    }
    report = std::move(paired);
    if (window)
        window->setText(ids.notice, "");
}

} // namespace registry
