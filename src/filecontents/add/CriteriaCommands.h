#pragma once

#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/select/AddCriteria.h"

#include <functional>
#include <string>

// The Add commands that take files by a criterion: what each presets in its dialog, the criterion
// it makes of the accepted choices, its summary and the unit words of its add window.
namespace filecontents {

struct CriteriaCommand {
    AddCriteria presets;
    CriterionMaker criterion;
    std::function<AddSummary(const AddCriteria& accepted)> summary;
    AddUnits units;

    // The add of the accepted choices.
    AddCommand commandFor(const AddCriteria& accepted) const;
    // The front end: the dialog until the location is usable, then the pre-scan.
    AddRequest prescan(const CriteriaDialogFunction& dialog, const PrescanContext& context,
                       store::DatabaseStore& storage, ui::Prompter& prompter,
                       const SearchWindowFactory& openSearchWindow, AddCriteria& accepted) const;
};

// The criterion of one test made from the accepted choices (the Add and Remove commands').
CriterionMaker Requiring(CandidateTest (*test)(const AddCriteria&),
                         TestCost cost = TestCost::Facts);

// "According to Size": "Equal to" chosen.
CriteriaCommand SizeCommand();
// "According to Time": "Before" and "Created" chosen, both moments at now.
CriteriaCommand TimeCommand(const LocalMoment& now);
// "According to Type": no extension typed.
CriteriaCommand TypeCommand();
// "According to Attributes": every box clear.
CriteriaCommand AttributesCommand();

// "According to Contents": "Search files which only contain text." chosen, no text typed.
CriteriaCommand ContentsCommand();
// "According to Abilities / Functionality": no ability chosen.
CriteriaCommand AbilitiesCommand();

// The present moment as the time pickers show it.
LocalMoment LocalNow();

// "Combination": "Equal to", "Created" and "Before" chosen, both moments at now; every other
// choice as the dialog opens.
CriteriaCommand CombinationCommand(const LocalMoment& now);

} // namespace filecontents
