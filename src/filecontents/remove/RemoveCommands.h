#pragma once

#include "filecontents/add/AddPrescan.h"
#include "filecontents/remove/RemovalRun.h"
#include "filecontents/select/AddCriteria.h"

#include <functional>
#include <optional>
#include <string>

// The Remove commands that take entries by a criterion: what each presets in its dialog, when the
// dialog comes back, the criterion it makes of the accepted choices and its summary. The dialogs
// are the caller's (plain functions here), so these run the same under a test.
namespace filecontents {

struct RemoveCriteriaCommand {
    AddCriteria presets;
    CriterionMaker criterion;
    std::function<RemovalSummary(const AddCriteria& accepted)> summary;
    // Whether the accepted choices cannot be used yet: nothing when they can, else the message
    // shown before the dialog comes back ("" brings it back without one).
    std::function<std::optional<std::string>(const AddCriteria& accepted)> refusal;
    bool readyAfter = false;         // the status pane says "Ready" afterwards
    bool everyLocationIsAll = false; // the location "*" hands over to All Files

    RemovalCommand commandFor(const AddCriteria& accepted) const;
    // Shows the dialog, first with the presets and then as the user left it, until its choices
    // can be used; nothing when the user cancelled it.
    std::optional<AddCriteria> ask(const CriteriaDialogFunction& dialog,
                                   ui::Prompter& prompter) const;
};

// "According to Size": "Equal to" chosen.
RemoveCriteriaCommand RemoveSizeCommand();
// "According to Location": asked again while empty; "*" removes all files.
RemoveCriteriaCommand RemoveLocationCommand();
// "According toType": no extension typed.
RemoveCriteriaCommand RemoveTypeCommand();
// "According toTime": "Created" and "Before" chosen, both moments at now.
RemoveCriteriaCommand RemoveTimeCommand(const LocalMoment& now);
// "According to Attributes": every box clear.
RemoveCriteriaCommand RemoveAttributesCommand();
// "According to Contents": "Search files which only contain text."; asked again while no text.
RemoveCriteriaCommand RemoveContentsCommand();
// "According to Abilities / Functionality": asked again while no ability is chosen.
RemoveCriteriaCommand RemoveAbilitiesCommand();
// "Combination ": "Equal to", "Created" and "Before" chosen, both moments at now; asked again,
// after a message, while no location is typed.
RemoveCriteriaCommand RemoveCombinationCommand(const LocalMoment& now);

inline constexpr const char* kRemoveLocationMissingText =
    "You must enter a location for the files to be removed. Enter * for any location.";

// A command on the open database: the guard, the dialog, then the removal of what it chose (the
// location "*" of "According to Location" removes all files).
RemovalOutcome RunRemoveCommand(const RemovalContext& context, const RemoveCriteriaCommand& command,
                                const CriteriaDialogFunction& dialog);

} // namespace filecontents
