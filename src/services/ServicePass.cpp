#include "services/ServicePass.h"

#include "platform/RecordText.h"

#include <array>
#include <string_view>

namespace services {

namespace {

constexpr size_t kCutFields = 5;

// The labels of the ten fields; the state's differs between the two blocks.
constexpr std::array<std::string_view, 10> kLabels = {
    "Service Name: ", "Display Name: ", "Service Type: ",  "",           "Controls Accepted: ",
    "Binary Path: ",  "Startup Type: ", "Error Control: ", "Logon As: ", "Description: "};
constexpr size_t kStateField = 3;
constexpr std::string_view kStoredState = "Current Status: ";
constexpr std::string_view kLiveState = "Current status: ";

void AddBlock(std::string_view record, size_t fields, std::string_view stateLabel,
              schedule::ScheduledLogEntry& entry) {
    for (size_t i = 0; i < fields; ++i)
        entry.addLine(std::string(i == kStateField ? stateLabel : kLabels[i]) +
                      std::string(platform::FieldAt(record, i)));
}

// The stored block shows all ten labels, whatever the line holds.
void AddStoredBlock(std::string_view line, schedule::ScheduledLogEntry& entry) {
    AddBlock(line, kLabels.size(), kStoredState, entry);
}

// The block of now shows the configuration only when it was read (a full record).
void AddLiveBlock(std::string_view record, schedule::ScheduledLogEntry& entry) {
    const size_t fields =
        platform::SplitFields(record).size() > kCutFields ? kLabels.size() : kCutFields;
    AddBlock(record, fields, kLiveState, entry);
}

std::string Counted(uint64_t count, std::string_view one, std::string_view more) {
    return std::to_string(count) + std::string(count == 1 ? one : more);
}

} // namespace

void LogServiceChange(const ServiceChange& change, schedule::ScheduledLogEntry& entry) {
    switch (change.code) {
    case ServiceChangeCode::Changed:
        // The name as the record holds it, escaped.
        entry.addLine("Service " + std::string(platform::FieldAt(change.liveRecord, 0)) +
                      " has been changed!");
        entry.addLine("");
        entry.addLine("Service Previously: ");
        AddStoredBlock(change.storedRecord, entry);
        entry.addLine("");
        entry.addLine("");
        entry.addLine("Service now: ");
        AddLiveBlock(change.liveRecord, entry);
        entry.addLine("");
        entry.addLine("");
        return;
    case ServiceChangeCode::Added:
        entry.addLine("New Service detected! ");
        entry.addLine("");
        AddLiveBlock(change.liveRecord, entry);
        entry.addLine("");
        return;
    case ServiceChangeCode::Removed:
        entry.addLine("Service Removed! ");
        entry.addLine("");
        AddStoredBlock(change.storedRecord, entry);
        return;
    }
}

std::vector<std::string> ServiceLogTotals(uint64_t checked, const ServiceCounts& counts,
                                          bool cancelled) {
    std::vector<std::string> totals;
    if (!cancelled)
        totals.emplace_back();
    totals.push_back(std::to_string(checked) + " Services Checked. ");
    totals.push_back(Counted(counts.changed, " Service Changed. ", " Services Changed. "));
    totals.push_back(Counted(counts.added, " New Service. ", " New Services. "));
    totals.push_back(Counted(counts.removed, " Removed Service. ", " Removed Services. "));
    return totals;
}

LoggedServicesPass::LoggedServicesPass(Setup setup)
    : checker_(setup.source, &display_),
      pass_({.kind = session::Kind::Services,
             .comparison = checker_,
             .logChange = LogServiceChange,
             .shownName = {},
             .totals =
                 [this](const schedule::LoggedCounts& counts) {
                     return ServiceLogTotals(checker_.checked(), checker_.counts(),
                                             counts.cancelled);
                 },
             .show = setup.show,
             .display = &display_,
             .traySteps = schedule::TraySteps::PerStoredEntry}) {}

} // namespace services
