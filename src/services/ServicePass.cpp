/*
 * Turns a service change into labelled log lines and a pass's counts into closing totals.
 * ServiceLogFormat hands both writers to the logging pass. LogServiceChange picks the blocks by
 * change code, and a block pairs each label with the record field of the same index, so the label
 * order has to follow the order in which ServiceRecord::text writes its fields.
 */
#include "services/ServicePass.h"

#include "platform/RecordText.h"
#include "schedule/LogWords.h"

#include <array>
#include <string_view>

namespace services {

namespace {

namespace words = schedule::logwords;

// Name, display name, type, state and controls: what is left of a record when its configuration
// could not be read.
constexpr size_t kCutFields = 5;

// The labels of the ten fields; the state's differs between the two blocks.
constexpr std::array<std::string_view, 10> kLabels = {
    words::kServiceNameLabel,      words::kDisplayNameLabel,
    words::kServiceTypeLabel,      "",
    words::kControlsAcceptedLabel, words::kBinaryPathLabel,
    words::kStartupTypeLabel,      words::kErrorControlLabel,
    words::kLogonAsLabel,          words::kDescriptionLabel};
// The label at this index is empty in kLabels because AddBlock puts the caller's state label in
// its place.
constexpr size_t kStateField = 3;

// fields may be at most kLabels.size(), since the label is looked up without a bounds check.
void AddBlock(std::string_view record, size_t fields, std::string_view stateLabel,
              schedule::ScheduledLogEntry& entry) {
    for (size_t i = 0; i < fields; ++i)
        entry.addLine(std::string(i == kStateField ? stateLabel : kLabels[i]) +
                      std::string(platform::FieldAt(record, i)));
}

// The stored block shows all ten labels, whatever the line holds.
void AddStoredBlock(std::string_view line, schedule::ScheduledLogEntry& entry) {
    AddBlock(line, kLabels.size(), words::kStoredStateLabel, entry);
}

// The block of now shows the configuration only when it was read (a full record).
void AddLiveBlock(std::string_view record, schedule::ScheduledLogEntry& entry) {
    // A record cut to 5 fields is not above kCutFields and gives five lines; a full one splits
    // into 10 and gives all ten.
    const size_t fields =
        platform::SplitFields(record).size() > kCutFields ? kLabels.size() : kCutFields;
    AddBlock(record, fields, words::kLiveStateLabel, entry);
}

// Just the count 1 takes the singular, so 0 reads as a plural. Nothing is put between number and
// word, so a blank there has to be part of the word.
std::string Counted(uint64_t count, std::string_view one, std::string_view more) {
    return std::to_string(count) + std::string(count == 1 ? one : more);
}

} // namespace

void LogServiceChange(const ServiceChange& change, schedule::ScheduledLogEntry& entry) {
    switch (change.code) {
    case ServiceChangeCode::Changed:
        // The name as the record holds it, escaped.
        entry.addLine(std::string(words::kService) +
                      std::string(platform::FieldAt(change.liveRecord, 0)) +
                      std::string(words::kHasBeenChanged));
        entry.addLine("");
        entry.addLine(words::kServicePreviously);
        AddStoredBlock(change.storedRecord, entry);
        entry.addLine("");
        entry.addLine("");
        entry.addLine(words::kServiceNow);
        AddLiveBlock(change.liveRecord, entry);
        entry.addLine("");
        entry.addLine("");
        return;
    case ServiceChangeCode::Added:
        entry.addLine(words::kNewServiceDetected);
        entry.addLine("");
        AddLiveBlock(change.liveRecord, entry);
        entry.addLine("");
        return;
    // Unlike the other two cases, this one ends without an empty line; ServiceLogTotals adds it
    // before the totals.
    case ServiceChangeCode::Removed:
        entry.addLine(words::kServiceRemovedLine);
        entry.addLine("");
        AddStoredBlock(change.storedRecord, entry);
        return;
    }
}

std::vector<std::string> ServiceLogTotals(uint64_t checked, const frames::ChangeCounts& counts,
                                          bool cancelled) {
    std::vector<std::string> totals;
    if (!cancelled)
        totals.emplace_back();
    totals.push_back(std::to_string(checked) + std::string(words::kServicesChecked));
    totals.push_back(Counted(counts.changed, words::kServiceChanged, words::kServicesChanged));
    totals.push_back(Counted(counts.added, words::kNewService, words::kNewServices));
    totals.push_back(Counted(counts.removed, words::kRemovedService, words::kRemovedServices));
    return totals;
}

schedule::LogFormat<ServiceChange, ServiceChecker> ServiceLogFormat() {
    return {.change = LogServiceChange,
            .totals =
                [](const ServiceChecker& checker, const schedule::LoggedCounts& counts) {
                    // The numbers come from the checker itself; the pass's own counts supply just
                    // the cancelled flag.
                    return ServiceLogTotals(checker.checked(), checker.counts(), counts.cancelled);
                },
            .traySteps = schedule::TraySteps::PerStoredEntry};
}

} // namespace services
