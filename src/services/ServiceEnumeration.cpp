/*
 * Turns the listed service units and kernel modules into one sorted list of entries, and each
 * entry into a ServiceRecord. The two steps are separate: a caller takes the list from
 * ListServicesToStore, then calls BuildServiceRecord for each entry, and a unit's files are read
 * only at that moment. States, start types and failure actions become the fixed words of
 * ServiceWordTables. A unit whose configuration cannot be had still yields a record, cut short
 * before configurationRead is set.
 */
#include "services/ServiceEnumeration.h"

#include "platform/UnitFileParser.h"
#include "services/ServiceWordTables.h"
#include "store/ListingFailed.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace services {
namespace words = ServiceWordTables;
namespace {

using platform::KernelModule;
using platform::ModuleState;
using platform::ServiceUnit;
using platform::UnitAssignment;

// The word of what the manager says of a unit. It counts a unit as running only while it is
// active, reloading or refreshing, as its own is-active test does; in any other state, maintenance
// (its resources being cleaned) and one a later manager may name among them, nothing of it runs.
std::string_view StateWord(const std::optional<platform::ServiceRuntime>& runtime) {
    if (!runtime)
        return words::kStopped; // no manager runs
    // The freezer is asked before activeState because a frozen unit can still be active, and would
    // otherwise be called running instead of paused.
    const std::string& freezer = runtime->freezerState;
    if (freezer == "frozen" || freezer == "frozen-by-parent")
        return words::kPaused;
    if (freezer == "freezing" || freezer == "freezing-by-parent")
        return words::kPausePending;
    if (freezer == "thawing")
        return words::kContinuePending;
    const std::string& active = runtime->activeState;
    if (active == "active" || active == "reloading" || active == "refreshing")
        return words::kRunning;
    if (active == "activating")
        return words::kStartPending;
    if (active == "deactivating")
        return words::kStopPending;
    return words::kStopped; // inactive, failed, maintenance, or not known
}

// The words are joined in a fixed order. Checks compare records as text, so another order could
// make an unchanged service look changed.
std::string ControlWords(const platform::ServiceRuntime& runtime) {
    std::string controls;
    if (runtime.canStop)
        controls += words::kAcceptStop;
    if (runtime.canFreeze)
        controls += words::kAcceptPauseContinue;
    if (runtime.defaultDependencies) // stopped at shutdown
        controls += words::kAcceptShutdown;
    if (runtime.canReload)
        controls += words::kAcceptParamChange;
    return controls;
}

// A unit file state of "disabled" gives kDemandStart, not kDisabled: such a unit does not start by
// itself but can be started. Only masking gives kDisabled. States not named here, an empty one
// included, also fall to kDemandStart.
std::string_view StartTypeWord(const std::string& unitFileState) {
    if (unitFileState == "enabled" || unitFileState == "enabled-runtime")
        return words::kAutoStart;
    if (unitFileState == "masked" || unitFileState == "masked-runtime")
        return words::kDisabled; // it cannot start
    return words::kDemandStart;  // it can still be started
}

// The word of a FailureAction= value; nothing for a value the manager would not take, which it
// ignores.
std::optional<std::string_view> FailureActionWord(const std::string& action) {
    // An unset action counts as "none", so an empty string always has a word; UnitRecord relies on
    // this.
    if (action.empty() || action == "none")
        return words::kErrorNormal;
    static const std::set<std::string, std::less<>> severe = {"reboot", "reboot-force",
                                                              "reboot-immediate"};
    static const std::set<std::string, std::less<>> critical = {
        "poweroff",       "poweroff-force", "poweroff-immediate", "halt", "halt-force",
        "halt-immediate", "exit",           "exit-force",         "kexec"};
    if (severe.count(action))
        return words::kErrorSevere;
    if (critical.count(action))
        return words::kErrorCritical;
    return std::nullopt;
}

// Splits at blanks and tabs. For "a  b" with two blanks, "a" is taken, the empty piece at index 2
// is skipped, and "b" runs to the end. std::min turns a failed search into the list's size;
// without it, end + 1 would wrap to 0 and the loop would start over.
void AddNames(std::set<std::string>& into, std::string_view list) {
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = std::min(list.find_first_of(" \t", start), list.size());
        if (end > start)
            into.emplace(list.substr(start, end - start));
        start = end + 1;
    }
}

// Blanks for the line breaks and 0x7F that a description may not hold.
std::string CleanDescription(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x7F')
            c = ' ';
    return text;
}

// The unit's dependencies and triggers: each present list as "Name=" and its sorted units.
std::string DependencyText(const std::vector<UnitAssignment>& assignments,
                           const ServiceUnit& unit) {
    static const char* const kLists[] = {"Requires", "Requisite", "BindsTo",    "PartOf",
                                         "Upholds",  "Wants",     "TriggeredBy"};
    // Sets sort the names and drop repeats, so Wants=b a in a file together with a wants link to b
    // gives "Wants=a b".
    std::map<std::string_view, std::set<std::string>> lists;
    for (const UnitAssignment& a : assignments)
        if (a.section == "Unit")
            for (const char* list : kLists)
                if (a.key == list && list != std::string_view("TriggeredBy"))
                    AddNames(lists[list], a.value); // an empty value adds nothing
    lists["Requires"].insert(unit.requiresLinks.begin(), unit.requiresLinks.end());
    lists["Upholds"].insert(unit.upholdsLinks.begin(), unit.upholdsLinks.end());
    lists["Wants"].insert(unit.wantsLinks.begin(), unit.wantsLinks.end());
    lists["TriggeredBy"].insert(unit.triggeredBy.begin(), unit.triggeredBy.end());
    std::string text;
    // Follows kLists and not the map, whose order is alphabetical, so the lists come out in the
    // order written above. Looking up a list that nothing filled creates an empty set, which is
    // skipped.
    for (const char* list : kLists) {
        const std::set<std::string>& names = lists[list];
        if (names.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += list;
        text += '=';
        bool first = true;
        for (const std::string& name : names) {
            if (!first)
                text += ' ';
            text += name;
            first = false;
        }
    }
    return CleanDescription(std::move(text));
}

// Name, type, state and controls are set first, from the listing alone, so that each early return
// below still hands back a usable cut record. The display name starts as the unit's name and is
// replaced only by a description that is not empty.
ServiceRecord UnitRecord(platform::ServiceSource& source, const ServiceUnit& unit) {
    ServiceRecord record;
    record.name = unit.name;
    record.displayName = unit.name;
    record.type = words::kOwnProcess;
    record.state = StateWord(unit.runtime);
    if (unit.runtime && record.state != words::kStopped)
        record.controls = ControlWords(*unit.runtime);

    const bool masked = unit.loadState == "masked";
    if (!masked && unit.loadState != "loaded")
        return record; // error, bad-setting, not-found: the cut record
    // Stays empty for a masked unit, whose files are not read; the assignments are then empty too.
    std::optional<platform::UnitFileTexts> texts;
    if (!masked) {
        try {
            texts = source.readUnitFiles(unit);
        } catch (const platform::UnitFileUnreadable&) {
            return record;
        }
        if (!unit.fragmentPath.empty() && !texts->fragment)
            return record; // gone since it was listed
    }
    record.configurationRead = true;

    // The fragment is parsed before the drop-ins, and the loop below lets later assignments win,
    // so a drop-in overrides the fragment.
    std::vector<UnitAssignment> assignments;
    if (texts) {
        if (texts->fragment)
            platform::ParseUnitFileInto(*texts->fragment, assignments);
        for (const std::string& dropIn : texts->dropIns)
            platform::ParseUnitFileInto(dropIn, assignments);
    }
    std::vector<std::string> commands;
    std::string standardInput, ttyPath, failureAction, description;
    for (const UnitAssignment& a : assignments) {
        if (a.section == "Service") {
            if (a.key == "ExecStart") {
                // An empty ExecStart= drops the commands gathered so far. A fragment with /bin/a
                // and a drop-in with an empty value followed by /bin/b leave only /bin/b; without
                // the empty value both would stay, joined by " ; ".
                if (a.value.empty())
                    commands.clear();
                else
                    commands.push_back(a.value);
            } else if (a.key == "StandardInput") {
                standardInput = a.value;
            } else if (a.key == "TTYPath") {
                ttyPath = a.value;
            } else if (a.key == "User") {
                record.account = a.value;
            }
        } else if (a.section == "Unit") {
            // An empty description from a later assignment clears an earlier one, but a
            // FailureAction= value without a word leaves the earlier value standing.
            if (a.key == "Description")
                description = a.value;
            else if (a.key == "FailureAction" && FailureActionWord(a.value))
                failureAction = a.value;
        }
    }
    if (!description.empty())
        record.displayName = description;
    // A TTYPath= alone is enough to mark the unit interactive, whatever StandardInput= says.
    if (standardInput == "tty" || standardInput == "tty-force" || standardInput == "tty-fail" ||
        !ttyPath.empty())
        record.type += words::kInteractiveProcess;
    for (const std::string& command : commands) {
        if (!record.binaryPath.empty())
            record.binaryPath += " ; ";
        record.binaryPath += command;
    }
    record.startType = masked ? words::kDisabled : StartTypeWord(unit.unitFileState);
    // failureAction is either empty or a value that FailureActionWord accepted in the loop, so the
    // optional holds a word here. Storing unchecked values there would break this.
    record.errorControl = *FailureActionWord(failureAction);
    if (masked) {
        // A masked unit loads nothing of its own; only what triggers it remains.
        ServiceUnit triggersOnly;
        triggersOnly.triggeredBy = unit.triggeredBy;
        record.description = DependencyText({}, triggersOnly);
    } else {
        record.description = DependencyText(assignments, unit);
    }
    return record;
}

ServiceRecord ModuleRecord(const KernelModule& module) {
    ServiceRecord record;
    record.name = module.name;
    record.displayName = module.name;
    record.type = module.underFileSystems ? words::kFileSystemDriver : words::kKernelDriver;
    switch (module.state) {
    case ModuleState::Live:
    case ModuleState::BuiltIn:
        record.state = words::kRunning;
        break;
    case ModuleState::Loading:
        record.state = words::kStartPending;
        break;
    case ModuleState::Unloading:
        record.state = words::kStopPending;
        break;
    }
    // Only a live module that nothing uses takes a stop; a built-in one gets no controls, even
    // with a refcount of 0.
    if (module.state == ModuleState::Live && module.refcount == 0)
        record.controls = words::kAcceptStop;
    record.configurationRead = true;
    record.binaryPath = module.filePath;
    // Built in is asked first, so such a module is a boot start even if loadedAtStart is set as
    // well.
    record.startType = module.state == ModuleState::BuiltIn ? words::kBootStart
                       : module.loadedAtStart               ? words::kSystemStart
                                                            : words::kDemandStart;
    record.errorControl = words::kErrorNormal;
    return record;
}

} // namespace

// The reference points into the entry, so it is valid only as long as the entry is neither changed
// nor destroyed.
const std::string& EntryName(const ServiceEntry& entry) {
    return std::visit([](const auto& item) -> const std::string& { return item.name; }, entry);
}

std::vector<ServiceEntry> EnumerateServices(platform::ServiceSource& source) {
    platform::ServiceListing listing = source.list();
    std::vector<ServiceEntry> entries;
    entries.reserve(listing.units.size() + listing.modules.size());
    for (ServiceUnit& unit : listing.units)
        entries.emplace_back(std::move(unit));
    for (KernelModule& module : listing.modules)
        entries.emplace_back(std::move(module));
    // Names are compared byte by byte, so capitals come before small letters. The sort is stable
    // and units were added first: a unit and a module of one name keep that order.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ServiceEntry& a, const ServiceEntry& b) { return EntryName(a) < EntryName(b); });
    return entries;
}

// Only a unit needs the source, for its files; a module's record comes wholly from its listing
// entry.
ServiceRecord BuildServiceRecord(platform::ServiceSource& source, const ServiceEntry& entry) {
    if (const auto* unit = std::get_if<ServiceUnit>(&entry))
        return UnitRecord(source, *unit);
    return ModuleRecord(std::get<KernelModule>(entry));
}

// Gives a failed listing the exception type of the store layer, with the cause's text kept. Other
// exceptions pass through unchanged.
std::vector<ServiceEntry> ListServicesToStore(platform::ServiceSource& source) {
    try {
        return EnumerateServices(source);
    } catch (const platform::ServiceListingError& error) {
        throw store::ListingFailed(error.what());
    }
}

} // namespace services
